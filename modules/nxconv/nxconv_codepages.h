// The code pages the converter serves: Windows code page numbers and the
// glibc iconv names that implement them.
#pragma once

// Code page 65001 is UTF-8, which the converter handles itself.
constexpr int kNxconvUtf8CodePage = 65001;

// The iconv name of a served code page, or nullptr when it is not served.
const char* nxconv_codepage_name(int codePage);

inline bool nxconv_codepage_is_utf8(int codePage) { return codePage == kNxconvUtf8CodePage; }
