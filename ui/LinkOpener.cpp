#include "LinkOpener.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "FormSupport.h"
#include "platform/AnsiString.h"
#include "platform/Opener.h"
#include "platform/SmallTextFile.h"

namespace {

// The latest-version link: the sixth non-empty line of a file in the working
// folder, at most 151 bytes.
constexpr std::u16string_view kLinkFile = u"最新版のダウンロード.html";
constexpr std::size_t kLinkLine = 6;
constexpr std::size_t kMaxLinkBytes = 151;

// How long the opener may take to say whether it could open the link. It
// reports a link it cannot open (no program for it, a file that is not there)
// within a second or so, and returns at once when it hands the link to a
// browser that runs already; a browser it has to start may stay in front of
// it for as long as it is open, so running on at the limit counts as opened.
// Three seconds leave room for a slow start on a busy machine while keeping
// the wait, during which the window takes no input, short.
constexpr std::chrono::seconds kOpenerWait{3};

bool OpenWithDesktop(const QString& link) {
    return RunOpener("xdg-open", link.toUtf8().toStdString(), kOpenerWait);
}

LinkOpener& CurrentLinkOpener() {
    static LinkOpener opener = OpenWithDesktop;
    return opener;
}

}  // namespace

LinkOpener SetLinkOpener(LinkOpener opener) {
    LinkOpener previous = std::move(CurrentLinkOpener());
    CurrentLinkOpener() = opener ? std::move(opener) : LinkOpener(OpenWithDesktop);
    return previous;
}

bool OpenLatestVersionLink() {
    const auto lines = ReadFirstNonEmptyLines(WideToUtf8(kLinkFile), kLinkLine);
    if (!lines || lines->size() != kLinkLine) {
        return false;
    }
    const AnsiString& link = lines->back();
    return link.size() <= kMaxLinkBytes && CurrentLinkOpener()(ToQString(link));
}
