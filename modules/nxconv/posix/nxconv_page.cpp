// nxconv_page.h on glibc iconv.
#include "nxconv_page.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "nxconv_codepages.h"
#include "nxconv_errors.h"

namespace {

// Code points cross the iconv boundary as little-endian UTF-32, written and
// read byte by byte so the host's byte order does not matter.
constexpr const char* kUnicodeName = "UTF-32LE";
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Opening and closing a descriptor may load and unload glibc's converter
// modules. The C library serializes that under a lock of its own, which the
// thread checkers cannot see; taking ours around both calls makes the order
// visible to them and costs nothing the C library's lock does not cost
// already. Conversions themselves run unlocked, each on its own descriptor.
// Constant-initialized, so it exists before any caller can reach it.
std::mutex g_descriptorLifeLock;

std::mutex& DescriptorLifeLock() { return g_descriptorLifeLock; }

int OpenDescriptor(int codePage, const char* to, const char* from, NxconvPageCodec* codec) {
  *codec = NxconvPageCodec{};
  iconv_t descriptor = kNoDescriptor;
  {
    std::lock_guard hold(DescriptorLifeLock());
    descriptor = iconv_open(to, from);
  }
  if (descriptor == kNoDescriptor) return NXCONV_ERR_CODEPAGE;
  *codec = NxconvPageCodec{codePage, descriptor, true};
  return 0;
}

iconv_t DescriptorOf(const NxconvPageCodec* codec) { return static_cast<iconv_t>(codec->state); }

void StoreUnicode(uint32_t code, char (&bytes)[4]) {
  for (int index = 0; index < 4; ++index) bytes[index] = static_cast<char>((code >> (8 * index)) & 0xFF);
}

uint32_t LoadUnicode(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void ResetState(iconv_t descriptor) { iconv(descriptor, nullptr, nullptr, nullptr, nullptr); }

// Some decoders (1255, 1258) hold a base letter back in case a combining
// mark follows; flushing after every character releases it, so each code
// point is attributed to the bytes it came from.
bool ConvertAndFlush(iconv_t descriptor, const char* input, size_t inputBytes, char* output, size_t* outputLeft,
                     size_t* irreversible) {
  char* in = const_cast<char*>(input);
  size_t inLeft = inputBytes;
  const size_t result = iconv(descriptor, &in, &inLeft, &output, outputLeft);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
  *irreversible = result;
  return iconv(descriptor, nullptr, nullptr, &output, outputLeft) != static_cast<size_t>(-1);
}

}  // namespace

int nxconv_page_open_decoder(int codePage, NxconvPageCodec* decoder) {
  *decoder = NxconvPageCodec{};
  const char* name = nxconv_codepage_name(codePage);
  if (name == nullptr) return NXCONV_ERR_CODEPAGE;
  return OpenDescriptor(codePage, kUnicodeName, name, decoder);
}

int nxconv_page_open_encoder(int codePage, NxconvPageCodec* encoder) {
  *encoder = NxconvPageCodec{};
  const char* name = nxconv_codepage_name(codePage);
  if (name == nullptr) return NXCONV_ERR_CODEPAGE;
  return OpenDescriptor(codePage, name, kUnicodeName, encoder);
}

void nxconv_page_close(NxconvPageCodec* codec) {
  if (!codec->open) return;
  {
    std::lock_guard hold(DescriptorLifeLock());
    iconv_close(DescriptorOf(codec));
  }
  *codec = NxconvPageCodec{};
}

int nxconv_page_decode(NxconvPageCodec* codec, const unsigned char* text, int available,
                       uint32_t (&codes)[kNxconvMaxCharCodes], int* codeCount) {
  iconv_t decoder = DescriptorOf(codec);
  // Grow the slice one byte at a time until iconv accepts it as a whole
  // character; "incomplete" means a longer slice may still be one.
  for (int length = 1; length <= available && length <= 4; ++length) {
    unsigned char produced[4 * kNxconvMaxCharCodes];
    size_t outputLeft = sizeof produced;
    size_t irreversible = 0;
    ResetState(decoder);
    errno = 0;
    if (ConvertAndFlush(decoder, reinterpret_cast<const char*>(text), length, reinterpret_cast<char*>(produced),
                        &outputLeft, &irreversible)) {
      const int count = static_cast<int>((sizeof produced - outputLeft) / 4);
      for (int index = 0; index < count; ++index) codes[index] = LoadUnicode(produced + 4 * index);
      *codeCount = count;
      return length;
    }
    if (errno != EINVAL) break;
  }
  return NXCONV_ERR_INVALID_INPUT;
}

int nxconv_page_encode(NxconvPageCodec* codec, uint32_t code, unsigned char (&out)[kNxconvMaxCharBytes]) {
  iconv_t encoder = DescriptorOf(codec);
  char unicode[4];
  StoreUnicode(code, unicode);
  size_t outputLeft = sizeof out;
  size_t irreversible = 0;
  ResetState(encoder);
  // Without //TRANSLIT iconv refuses a missing character; a conversion it
  // counts as irreversible would be a silent substitute, refused as well.
  if (!ConvertAndFlush(encoder, unicode, sizeof unicode, reinterpret_cast<char*>(out), &outputLeft, &irreversible) ||
      irreversible != 0) {
    return NXCONV_ERR_UNREPRESENTABLE;
  }
  return static_cast<int>(sizeof out - outputLeft);
}
