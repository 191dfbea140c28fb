// The code pages of the SDK's language table. Each name is one glibc's iconv
// lists (`iconv -l`); the "CP" names are the Windows variants, which keep
// the vendor extensions (the euro sign in 1252, the extended Hangul of 949,
// the Microsoft additions of 932 and 950) that the plain standards lack.
// The ISCII pages need charset libraries of their own (nxconv_iscii.h).
#include "nxconv_codepages.h"

namespace {

struct CodePageName {
  int codePage;
  const char* iconvName;
};

constexpr CodePageName kCodePages[] = {
    {874, "CP874"},     {932, "CP932"},   {936, "CP936"},   {949, "CP949"},
    {950, "CP950"},     {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"},
    {1253, "CP1253"},   {1254, "CP1254"}, {1255, "CP1255"}, {1256, "CP1256"},
    {1257, "CP1257"},   {1258, "CP1258"}, {28604, "ISO-8859-14"},
    {kNxconvUtf8CodePage, "UTF-8"},
};

}  // namespace

const char* nxconv_codepage_name(int codePage) {
  for (const CodePageName& entry : kCodePages) {
    if (entry.codePage == codePage) return entry.iconvName;
  }
  return nullptr;
}
