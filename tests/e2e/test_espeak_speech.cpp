// Real speech through the plug-in's exports on the espeak voices and the
// `wav:` device: what the device played for a sentence, marks, speed and
// volume, stopping a long text, and an SSML voice switch. espeak-ng's output
// varies a little between calls, so audio is compared with tolerances.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "espeak_fixture.h"

namespace lorvane::e2e {
namespace {

using namespace std::chrono_literals;

// Plug-in percentages whose engine values are the normal speed (99, about
// 100) and twice the normal speed (200); volume 0 is engine value 0.
constexpr int kSpeedNormal = 14;
constexpr int kSpeedDouble = 43;

std::string Sentences(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(kEnglishSentence) + " ";
  return text;
}

// Loudness of each 10 ms of the last `windows` windows of `pcm`.
std::vector<double> TailEnvelope(const std::vector<int16_t>& pcm, size_t windows) {
  constexpr size_t kWindow = kEspeakRate / 100;
  std::vector<double> envelope;
  const size_t count = pcm.size() / kWindow;
  for (size_t w = count - std::min(count, windows); w < count; ++w) {
    envelope.push_back(Rms(std::vector<int16_t>(pcm.begin() + w * kWindow, pcm.begin() + (w + 1) * kWindow)));
  }
  return envelope;
}

TEST_F(EspeakPluginTest, EnglishSentenceIsSpeechOfPlausibleLength) {
  ASSERT_EQ(fn_.SetAttribute(1, kSpeedNormal), 0);
  const std::vector<int16_t> pcm = SpeakToDevice(kEnglishSentence);
  const double ms_per_char = Seconds(pcm) * 1000.0 / (sizeof(kEnglishSentence) - 1);
  EXPECT_GT(ms_per_char, 40.0);
  EXPECT_LT(ms_per_char, 150.0);
  // Speech, not a tone or near-silence: loud enough overall, and with pauses
  // between the words (a quarter of 10 ms windows far quieter than the rest).
  EXPECT_GT(Rms(pcm), 500.0);
  std::vector<double> windows = TailEnvelope(pcm, pcm.size());
  std::sort(windows.begin(), windows.end());
  ASSERT_FALSE(windows.empty());
  EXPECT_LT(windows[windows.size() / 4], windows[windows.size() * 3 / 4] / 4);
}

TEST_F(EspeakPluginTest, MarksArriveInOrderThenTheEnd) {
  const std::string text =
      "<speak>Hello <mark name=\"1\"/>there, my friend. <mark name=\"2\"/>How are you <mark name=\"3\"/>today?</speak>";
  EXPECT_EQ(SpeakAndWait(text), (std::vector<int>{1, 2, 3, -1}));
  EXPECT_GT(Rms(DevicePcm()), 500.0);
}

TEST_F(EspeakPluginTest, DoubleSpeedShortensAndVolumeZeroSilences) {
  ASSERT_EQ(fn_.SetAttribute(1, kSpeedNormal), 0);
  const std::vector<int16_t> normal = SpeakToDevice(kEnglishSentence);
  ASSERT_EQ(fn_.SetAttribute(1, kSpeedDouble), 0);
  const std::vector<int16_t> fast = SpeakToDevice(kEnglishSentence);
  EXPECT_LT(Seconds(fast), Seconds(normal) * 0.75) << Seconds(fast) << " s against " << Seconds(normal) << " s";
  EXPECT_GT(Seconds(fast), Seconds(normal) * 0.3);
  EXPECT_GT(Rms(fast), 500.0);

  ASSERT_EQ(fn_.SetAttribute(1, kSpeedNormal), 0);
  ASSERT_EQ(fn_.SetAttribute(2, 0), 0);
  EXPECT_EQ(fn_.GetAttribute(2), 0);
  const std::vector<int16_t> silent = SpeakToDevice(kEnglishSentence);
  ASSERT_FALSE(silent.empty());
  // The request still runs its course: as long as before, without a sound.
  EXPECT_NEAR(Seconds(silent), Seconds(normal), Seconds(normal) * 0.15);
  EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0);
  EXPECT_EQ(*std::min_element(silent.begin(), silent.end()), 0);
}

// On the paced device the file holds what has been heard so far; after Stop
// at most the one frame that was sounding may still reach it. Speech goes on
// between the look at the file and Stop's return, for as long as a loaded
// machine keeps the test away: that much is heard too.
TEST_F(EspeakPluginTest, StopOnALongTextEndsWithinOneFrame) {
  UseDevice(/*paced=*/true);
  const std::string text = "<mark name=\"1\"/>" + Sentences(20) + "<mark name=\"9\"/>";
  Indexes().Clear();
  ASSERT_EQ(fn_.Speak(text.c_str()), 0);
  ASSERT_TRUE(Indexes().WaitFor(1));
  std::this_thread::sleep_for(300ms);
  const auto looked = std::chrono::steady_clock::now();
  const long heard_before_stop = WavSamples(LoadedPlugin().device_wav);
  ASSERT_EQ(fn_.Stop(), 0);
  const std::chrono::duration<double> until_stopped = std::chrono::steady_clock::now() - looked;
  ASSERT_TRUE(Indexes().WaitFor(-1));
  std::this_thread::sleep_for(200ms);
  const long heard = WavSamples(LoadedPlugin().device_wav);
  constexpr long kFrameSamples = kEspeakRate / 10;
  const long played_meanwhile = static_cast<long>(std::ceil(until_stopped.count() * kEspeakRate));
  EXPECT_GT(heard_before_stop, 0);
  EXPECT_LE(heard - heard_before_stop, kFrameSamples + played_meanwhile)
      << heard_before_stop << " samples before Stop, " << heard << " in the end, Stop returned "
      << until_stopped.count() * 1000 << " ms after the look";
  EXPECT_EQ(Indexes().Values(), (std::vector<int>{1, -1}));
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0.0;
  double mean_a = 0, mean_b = 0;
  for (size_t i = 0; i < n; ++i) mean_a += a[a.size() - n + i], mean_b += b[b.size() - n + i];
  mean_a /= n;
  mean_b /= n;
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = a[a.size() - n + i] - mean_a, y = b[b.size() - n + i] - mean_b;
    ab += x * y, aa += x * x, bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// A <voice> element hands the second sentence to the German voice: the
// request is as long as its two parts spoken alone, and it ends the way the
// German voice speaks the German sentence, not the way the English voice
// reads it.
TEST_F(EspeakPluginTest, SsmlVoiceSwitchSpeaksEnglishThenGerman) {
  const std::string english = std::string("<speak>") + kEnglishSentence + "</speak>";
  const std::string german = std::string("<speak><voice name=\"espeak-de\">") + kGermanSentence + "</voice></speak>";
  const std::string german_by_english = std::string("<speak>") + kGermanSentence + "</speak>";
  const std::string both =
      std::string("<speak>") + kEnglishSentence + " <voice name=\"espeak-de\">" + kGermanSentence + "</voice></speak>";
  const std::vector<int16_t> english_pcm = SpeakToDevice(english);
  const std::vector<int16_t> german_pcm = SpeakToDevice(german);
  const std::vector<int16_t> misread_pcm = SpeakToDevice(german_by_english);
  const std::vector<int16_t> mixed = SpeakToDevice(both);
  ASSERT_GT(Rms(mixed), 500.0);

  const double expected_s = Seconds(english_pcm) + Seconds(german_pcm);
  const double misread_s = Seconds(english_pcm) + Seconds(misread_pcm);
  EXPECT_NEAR(Seconds(mixed), expected_s, expected_s * 0.06);
  EXPECT_LT(std::abs(Seconds(mixed) - expected_s), std::abs(Seconds(mixed) - misread_s));

  const size_t windows = german_pcm.size() / (kEspeakRate / 100);
  const std::vector<double> tail = TailEnvelope(mixed, windows);
  const double as_german = Correlation(tail, TailEnvelope(german_pcm, windows));
  const double as_misread = Correlation(tail, TailEnvelope(misread_pcm, windows));
  EXPECT_GT(as_german, 0.8);
  EXPECT_GT(as_german, as_misread + 0.2);
}

}  // namespace
}  // namespace lorvane::e2e
