// Broken national lists end in the fatal error box where the store says so,
// and in nothing worse.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "postal/SearchProgram.h"
#include "support/TestSupport.h"

namespace {

using testing_support::A;
using testing_support::AnsiListLine;
using testing_support::ListLine;
using testing_support::RunFolder;
using testing_support::U;
namespace fs = std::filesystem;

// A case pairs the raw list bytes with the names BuildPrefectureFiles returns and, where the store
// shows a box, the class that box names.
struct BadList {
    const char* what;
    std::string bytes;
    std::string names;        // UTF-8
    const char16_t* failure;  // class named in the box, or nullptr for no box
};

using namespace std::string_literals;

TEST(BadInput, BrokenListsEndInTheBoxOrLoadWhatTheyCan) {
    const std::string good = AnsiListLine("0600001", "北海道");
    // Where a line fails, the lines before it are still loaded: the million-byte line and the
    // empty middle line both leave only the first 北海道 line, while a CR alone is enough as a line
    // end.
    const BadList cases[] = {
        {"truncated in a field", good + A("01101,\"060  \",\"0600002\",\"ﾎ"), "北海道\n",
         u"EStringListError"},
        // Cut after the lead byte of 道: the name reads 北海 and one broken character.
        {"truncated in a double-byte character",
         good + AnsiListLine("0600002", "北海道").substr(0, 45), "北海道\n北海?\n",
         u"EStringListError"},
        {"invalid 932 bytes in a name",
         testing_support::WithRawBytes(AnsiListLine("0600001", "PREF"), "PREF", "\x85\x40\x81"),
         "??\n", nullptr},
        {"NUL inside a field", "1,2,0600001,4,5,6,\"ab\0c\",x,y\r\n"s, "ab\0c\n"s,
         u"EFCreateError"},
        {"NUL between fields", "1,2,0600001,4,5,6,a,\0,y\r\n"s, "a\n", nullptr},
        {"line of a million bytes", good + std::string(1 << 20, 'x') + "\r\n", "北海道\n",
         u"EStringListError"},
        {"empty line in the middle", good + "\r\n" + good, "北海道\n", u"EStringListError"},
        {"CR-only line ends",
         A(ListLine("0600001", "北海道", "市", "町")) + "\r" +
             A(ListLine("0300001", "青森県", "市", "町")) + "\r",
         "北海道\n青森県\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder run;
        run.WriteListBytes(c.bytes);
        {
            // The store lives in its own block so it is destroyed before the cache check below.
            SearchProgram store(0);
            EXPECT_EQ(U(store.BuildPrefectureFiles()), c.names);
            if (c.failure == nullptr) {
                EXPECT_TRUE(run.Presenter().messages.empty());
            } else {
                ASSERT_EQ(run.Presenter().messages.size(), 1u);
                EXPECT_NE(run.Presenter().messages[0].text.find(c.failure), std::u16string::npos);
                EXPECT_TRUE(Application->Terminated());
            }
            // Whatever was written stays inside the cache folder.
            for (const auto& entry : fs::recursive_directory_iterator(run.Root())) {
                // Only the data folder, the list and the prefecture files may appear under the run
                // root; a broken name must not put a file anywhere else.
                const fs::path rel = fs::relative(entry.path(), run.Root());
                EXPECT_TRUE(rel == "data" || rel == "data/KEN_ALL.CSV" ||
                            rel.string().starts_with("data/prefectures"))
                    << rel;
            }
        }
        // Once the store is gone its cache folder is removed, whether or not a failure was shown.
        EXPECT_FALSE(fs::exists(run.Cache()));
    }
}

// Runs a check in a child process without root's right to ignore file
// permissions, so that permission failures are real. The child inherits the
// run folder's recording presenter. Returns the check's exit code.
int RunUnprivileged(const RunFolder& run, const std::function<int()>& check) {
    // Every folder gets read and search rights for others, so the child, running as another user,
    // can still reach the files the test made.
    for (const auto& entry : fs::recursive_directory_iterator(run.Root())) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
    }
    // The run root is opened to everyone so the unprivileged child can also write there.
    fs::permissions(run.Root(), fs::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only a child running as root drops its rights; the group is set before the user because
        // after setuid it can no longer change its group. If either fails the child exits with 90,
        // a code the checks here never return.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(90);
        }
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally, such as one killed by a signal, is reported as 99.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// True only for exactly one box whose text contains the failure name, with the application marked
// terminated.
bool OneBoxNaming(RunFolder& run, std::u16string_view failure) {
    const auto& messages = run.Presenter().messages;
    return messages.size() == 1 && messages[0].text.find(failure) != std::u16string::npos &&
           Application->Terminated();
}

TEST(BadInput, UnreadableListIsAnOpenFailure) {
    RunFolder run;
    run.WriteListBytes(AnsiListLine("0600001", "北海道"));
    // With no permissions at all, constructing the store in the child fails to open the list.
    fs::permissions(run.Data() / "KEN_ALL.CSV", fs::perms::none);
    EXPECT_EQ(RunUnprivileged(run,
                              [&] {
                                  SearchProgram store(0);
                                  return OneBoxNaming(run, u"EFOpenError") ? 0 : 1;
                              }),
              0);
}

TEST(BadInput, ReadOnlyDataFolderIsACreateFailure) {
    RunFolder run;
    run.WriteListBytes(AnsiListLine("0600001", "北海道"));
    // With write rights gone from the data folder the prefecture files cannot be created, yet the
    // names are still returned and no cache folder is left.
    fs::permissions(run.Data(), fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    EXPECT_EQ(RunUnprivileged(run,
                              [&] {
                                  SearchProgram store(0);
                                  const AnsiString names = store.BuildPrefectureFiles();
                                  return names == A("北海道\n") &&
                                                 OneBoxNaming(run, u"EFCreateError") &&
                                                 !fs::exists(run.Cache())
                                             ? 0
                                             : 1;
                              }),
              0);
}

}  // namespace
