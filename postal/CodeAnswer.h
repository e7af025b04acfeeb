#pragma once

#include "platform/AnsiString.h"

// What the code lookup answers, shared by the store and the offices' list,
// which need not know each other for it.

// The lookups' answer when nothing matches: "該当なし！".
const AnsiString& NoResult();

// The code lookup's answer for a code, the one the window and the companion
// show: the national list's hits (each prefecture, city and town area one
// after the other, joined by "\r\n") rewritten as RewriteHits does, then the
// offices' lines for the code (OfficeList::Lines); "該当なし！" when there is
// neither.
AnsiString CodeAnswer(const AnsiString& nationalHits, const AnsiString& officeLines);
