/*
 * Implements the run folder and the list-line builders used by the suites. RunFolder makes a data
 * subfolder under its root and points the application's executable path there. It sets the title,
 * clears the end request and installs its own presenter, then puts the previous presenter back
 * when it goes. Its write and copy methods place the national or offices' list in that data
 * folder. FilePermissionsHold drops, for its lifetime, the capabilities that let a privileged
 * process pass file permission checks. The line builders lay out list and office lines in UTF-8,
 * and A and U convert between UTF-8 and code page 932.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;

struct FilePermissionsHold::Saved {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    bool lowered = false;
};

FilePermissionsHold::FilePermissionsHold() : saved_(std::make_unique<Saved>()) {
    // If the sets cannot be read, nothing is lowered, and the destructor leaves them as they were.
    if (::syscall(SYS_capget, &saved_->header, saved_->data) != 0) {
        return;
    }
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
    std::copy(std::begin(saved_->data), std::end(saved_->data), lowered);
    // Only the effective set is cleared and the permitted set stays, so the saved sets can be put
    // back later. The three capabilities all fall below 32, in the first word. While the hold
    // lives, a privileged process meets file permission bits like any other process.
    lowered[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    saved_->lowered = ::syscall(SYS_capset, &saved_->header, lowered) == 0;
}

FilePermissionsHold::~FilePermissionsHold() {
    if (saved_->lowered) {
        ::syscall(SYS_capset, &saved_->header, saved_->data);
    }
}

RunFolder::RunFolder() : presenter_(std::make_shared<RecordingPresenter>()) {
    fs::create_directory(Data());
    Application->OverrideExeName((Root() / "nupika").string());
    Application->Title = u"ヌピカ";
    Application->ResetTerminated();
    previous_ = Application->SetPresenter(presenter_);
}

RunFolder::~RunFolder() {
    Application->SetPresenter(previous_);
    Application->OverrideExeName({});
    Application->ResetTerminated();
}

namespace {

// Each line encoded to code page 932 and ended by "\r\n".
std::string AnsiLines(const std::vector<std::string>& utf8Lines) {
    // Two lines "a" and "b" give "a\r\nb\r\n", so the last line is terminated too; an empty list
    // gives no bytes.
    std::string bytes;
    for (const auto& line : utf8Lines) {
        bytes += A(line) + "\r\n";
    }
    return bytes;
}

}  // namespace

void RunFolder::WriteList(const std::vector<std::string>& utf8Lines) {
    WriteListBytes(AnsiLines(utf8Lines));
}

void RunFolder::WriteListBytes(const std::string& bytes) {
    WriteFile(Data() / "KEN_ALL.CSV", bytes);
}

void RunFolder::CopyList(const fs::path& from) {
    fs::copy_file(from, Data() / "KEN_ALL.CSV", fs::copy_options::overwrite_existing);
}

void RunFolder::WriteOffices(const std::vector<std::string>& utf8Lines) {
    WriteFile(Data() / "JIGYOSYO.CSV", AnsiLines(utf8Lines));
}

std::string OfficeLine(const std::string& code, const std::string& name,
                       const std::string& prefecture, const std::string& city,
                       const std::string& town, const std::string& rest, const std::string& kind) {
    return "13101,\"ｶﾅ\",\"" + name + "\",\"" + prefecture + "\",\"" + city + "\",\"" + town +
           "\",\"" + rest + "\",\"" + code + "\",\"100  \",\"局\"," + kind + ",0,0";
}

std::string ListLine(const std::string& code, const std::string& prefecture,
                     const std::string& city, const std::string& town) {
    return "01101,\"060  \",\"" + code + "\",\"ｶﾅ\",\"ｶﾅ\",\"ｶﾅ\",\"" + prefecture + "\",\"" +
           city + "\",\"" + town + "\",0,0,0,0,0,0";
}

std::string AnsiListLine(const std::string& code, const std::string& prefecture,
                         const std::string& city, const std::string& town) {
    return A(ListLine(code, prefecture, city, town)) + "\r\n";
}

std::string WithRawBytes(std::string line, const std::string& marker, const std::string& bytes) {
    // Replaces only the first marker, after any encoding, so the bytes reach the file as given.
    // Without the marker, find returns npos and replace throws std::out_of_range.
    return line.replace(line.find(marker), marker.size(), bytes);
}

AnsiString A(const std::string& utf8) {
    return WideToAnsi(Utf8ToWide(utf8));
}
std::string U(const AnsiString& ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

namespace {

std::string IfPresent(const std::string& path) {
    // An empty result tells a test that the real list is absent, whether no path was built in or
    // the file is not there.
    return !path.empty() && fs::exists(path) ? path : std::string();
}

}  // namespace

std::string RealListPath() {
    return IfPresent(NUPIKA_REAL_LIST);
}

std::string RealUtf8ListPath() {
    return IfPresent(NUPIKA_REAL_UTF8_LIST);
}

std::string RealOfficesPath() {
    return IfPresent(NUPIKA_REAL_OFFICES);
}

}  // namespace testing_support
