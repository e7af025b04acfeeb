/*
 * Joins the code lookup's rewritten national hits and the office lines with one "\r\n", falling
 * back to the shared no-result text when both are empty.
 */
#include "CodeAnswer.h"

#include "postal/CacheRecords.h"

const AnsiString& NoResult() {
    static const AnsiString text = Ansi(u"該当なし！");
    return text;
}

AnsiString CodeAnswer(const AnsiString& nationalHits, const AnsiString& officeLines) {
    AnsiString answer = RewriteHits(nationalHits);
    // The break goes only between two non-empty parts, so the answer never starts or ends with
    // one.
    if (!answer.empty() && !officeLines.empty()) {
        answer += "\r\n";
    }
    answer += officeLines;
    return answer.empty() ? NoResult() : answer;
}
