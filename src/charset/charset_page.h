// What sets one library apart from the other three: its code page (given by
// the build as CHARSET_CODE_PAGE), its key and its locale string.
#pragma once

#ifndef CHARSET_CODE_PAGE
#error "CHARSET_CODE_PAGE names the code page this library is built for"
#endif

namespace charset {

constexpr int kCodePage = CHARSET_CODE_PAGE;

static_assert(kCodePage == 57003 || kCodePage == 57004 || kCodePage == 57005 || kCodePage == 57008,
              "an ISCII code page with tables in this folder");

struct PageIdentity {
  const char* key;     // three letters, as callers ask for the page
  const char* locale;  // language;region;language;tag
};

constexpr PageIdentity kIdentity = kCodePage == 57003   ? PageIdentity{"ben", "bn;IN;bn;bn-IN"}
                                   : kCodePage == 57004 ? PageIdentity{"tam", "ta;IN;ta;ta-IN"}
                                   : kCodePage == 57005 ? PageIdentity{"tel", "te;IN;te;te-IN"}
                                                        : PageIdentity{"kan", "kn;IN;kn;kn-IN"};

constexpr const char* kVersion = "4.5.0.24";

}  // namespace charset
