// Index marks: speech-dispatcher's names numbered for the plug-in, and the
// text around them kept safe for its SSML parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_writer.h"
#include "ssml_marks.h"

namespace sd_lorvane {
namespace {

// NumberMarks starts at 7 here, so named marks become 7, 8 and so on in order of appearance.
// mark_names keeps the old names in that order, with their entities decoded.
TEST(NumberMarks, NumbersEveryMarkInOrderAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string input;
    std::string ssml;
    std::vector<std::string> marks;
  };
  // Only the name attribute's value changes; spacing, quote style and other attributes are copied
  // as they are. A name= inside another value, a mark inside a comment, a mark without a name and
  // a <marker> tag are not numbered.
  const Case cases[] = {
      {"server marks",
       "<speak>One.<mark name=\"__spd_1\"/> Two.<mark name=\"__spd_2\"/></speak>",
       "<speak>One.<mark name=\"7\"/> Two.<mark name=\"8\"/></speak>",
       {"__spd_1", "__spd_2"}},
      {"single quotes, blanks and other attributes",
       "<speak><mark  id='x' name = 'a b' /><mark name=\"c\"></mark></speak>",
       "<speak><mark  id='x' name = '7' /><mark name=\"8\"></mark></speak>",
       {"a b", "c"}},
      {"a numeric name is a name like any other",
       "<speak><mark name=\"42\"/>x</speak>",
       "<speak><mark name=\"7\"/>x</speak>",
       {"42"}},
      {"entities in a name come back as characters",
       "<speak><mark name=\"a&amp;b&quot;\"/></speak>",
       "<speak><mark name=\"7\"/></speak>",
       {"a&b\""}},
      {"a name= inside another attribute's value",
       "<speak><mark id='name=\"z\"' name=\"y\"/></speak>",
       "<speak><mark id='name=\"z\"' name=\"7\"/></speak>",
       {"y"}},
      {"a mark without a name stays as it is",
       "<speak><mark/>x<marker name=\"q\"/></speak>",
       "<speak><mark/>x<marker name=\"q\"/></speak>",
       {}},
      {"a comment is not a mark",
       "<speak><!-- <mark name=\"c\"/> --><mark name=\"d\"/></speak>",
       "<speak><!-- <mark name=\"c\"/> --><mark name=\"7\"/></speak>",
       {"d"}},
      {"plain text is wrapped, its tags kept",
       "Hello <mark name=\"m\"/> world",
       "<speak>Hello <mark name=\"7\"/> world</speak>",
       {"m"}},
      {"stray & and < become entities",
       "<speak>Tom & Jerry &amp; 1 < 2 &#65; &#x42; &bogus</speak>",
       "<speak>Tom &amp; Jerry &amp; 1 &lt; 2 &#65; &#x42; &amp;bogus</speak>",
       {}},
      {"an unclosed tag is text", "a <mark name=\"x\" b", "<speak>a &lt;mark name=\"x\" b</speak>", {}},
      {"an XML declaration counts as a root",
       "<?xml version=\"1.0\"?><speak><mark name=\"m\"/></speak>",
       "<?xml version=\"1.0\"?><speak><mark name=\"7\"/></speak>",
       {"m"}},
      {"UTF-8 passes untouched",
       "<speak>\xC3\xA9t\xC3\xA9 <mark name=\"\xC3\xA9\"/></speak>",
       "<speak>\xC3\xA9t\xC3\xA9 <mark name=\"7\"/></speak>",
       {"\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Plain text gets a <speak> wrapper. An unclosed tag and stray & or < become entities, while
    // well-formed entities such as &#65; are kept.
    const NumberedSsml numbered = NumberMarks(c.input, 7);
    EXPECT_EQ(numbered.ssml, c.ssml);
    EXPECT_EQ(numbered.mark_names, c.marks);
  }
}

// For characters, keys and sound icons the data is text, not SSML. MessageSsml escapes < and >,
// and &, turns _ and - inside a key or icon name into spaces (a lone _ stays), and never yields
// marks, even for a mark tag.
TEST(MessageSsml, SpeaksCharactersKeysAndIconsAsPlainWords) {
  struct Case {
    MessageKind kind;
    const char* data;
    const char* ssml;
  };
  const Case cases[] = {
      {MessageKind::kChar, "<", "<speak>&lt;</speak>"},
      {MessageKind::kChar, "&", "<speak>&amp;</speak>"},
      {MessageKind::kKey, "shift_a", "<speak>shift a</speak>"},
      {MessageKind::kKey, "kp-enter", "<speak>kp enter</speak>"},
      {MessageKind::kKey, "_", "<speak>_</speak>"},
      {MessageKind::kSoundIcon, "new-message", "<speak>new message</speak>"},
      // Marks in a character are text, not marks.
      {MessageKind::kChar, "<mark name=\"x\"/>", "<speak>&lt;mark name=\"x\"/&gt;</speak>"},
  };
  for (const Case& c : cases) {
    const NumberedSsml ssml = MessageSsml(c.kind, c.data, 1);
    EXPECT_EQ(ssml.ssml, c.ssml) << c.data;
    EXPECT_TRUE(ssml.mark_names.empty());
  }
}

// An event is a 700- line carrying the name followed by a closing 700 INDEX MARK line. Line ends
// in the name become spaces so the server reads exactly two lines. Reply's third argument goes on
// a dash line before the status line, with its line ends replaced the same way.
TEST(ProtocolLines, MarkEventsAndRepliesStayOneLineEach) {
  EXPECT_EQ(event::IndexMark("__spd_3"), "700-__spd_3\n700 INDEX MARK\n");
  // A name with a line end in it would end the event early.
  EXPECT_EQ(event::IndexMark("a\nb\rc"), "700-a b c\n700 INDEX MARK\n");
  EXPECT_EQ(Reply(301, "ERROR CANT SPEAK"), "301 ERROR CANT SPEAK\n");
  EXPECT_EQ(Reply(301, "ERROR CANT SPEAK", "too\nlong"), "301-too long\n301 ERROR CANT SPEAK\n");
}

}  // namespace
}  // namespace sd_lorvane
