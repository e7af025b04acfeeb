/*
 * Checks the platform layer's reports and path helpers inside a RunFolder, whose presenter records
 * each message box instead of showing it. The fatal error box is checked for its owner, text,
 * caption and kind, and for marking the application terminated and calling the quit handler once.
 * Other tests cover the full-stop rule of the standard report, dialog captions, the folder part of
 * a path, how a started-as name is resolved against a working folder and PATH, and an exception's
 * run-time class name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "support/TestSupport.h"

namespace {

using testing_support::RunFolder;
namespace fs = std::filesystem;

TEST(Application, FatalErrorBoxNamesTheFailureAndRequestsTheEnd) {
    RunFolder run;
    int quitRequests = 0;
    // The handler captures a local by reference, so it is cleared right after the call; left
    // installed, a later quit request would write through a dangling reference.
    Application->SetQuitHandler([&] { ++quitRequests; });
    ShowFatalError(EFOpenError(u"ファイルを開けません"), 42);
    Application->SetQuitHandler(nullptr);

    ASSERT_EQ(run.Presenter().messages.size(), 1u);
    const auto& box = run.Presenter().messages[0];
    // The owner handle given to ShowFatalError, 42, reaches the box unchanged.
    EXPECT_EQ(box.owner, 42u);
    // The text is the exception's message, a blank line, then a sentence naming the exception's
    // class in parentheses.
    EXPECT_EQ(box.text,
              u"ファイルを開けません\n\n例外（EFOpenError）が発生したため、"
              u"アプリケーションを終了します！");
    EXPECT_EQ(box.caption, u"例外 - ヌピカ");
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(quitRequests, 1);
}

// A full stop is added only when the last character's code is above that of '.', 0x2E: '?' is 0x3F
// and gets one, ',' is 0x2C and does not, and an empty message stays empty.
TEST(Application, StandardReportAddsAFullStopOnlyAfterHigherCharacters) {
    const struct {
        std::u16string message;
        std::u16string shown;
    } cases[] = {
        {u"", u""},
        {u"abc", u"abc."},
        {u"done.", u"done."},
        {u"what?", u"what?."},  // "?" is above "." in code
        {u"a,", u"a,"},         // "," is below "."
        {u"終了します", u"終了します."},
    };
    for (const auto& c : cases) {
        // A fresh RunFolder per case, so the presenter holds only this case's one message.
        RunFolder run;
        Application->ShowException(Exception(c.message));
        ASSERT_EQ(run.Presenter().messages.size(), 1u);
        EXPECT_EQ(run.Presenter().messages[0].text, c.shown);
        EXPECT_EQ(run.Presenter().messages[0].caption, u"ヌピカ");
    }
}

TEST(Application, MessageDialogsCarryTheirKindsCaption) {
    RunFolder run;
    ShowMessageDialog(u"x", MessageKind::Error);
    ShowMessageDialog(u"y", MessageKind::Information);
    ASSERT_EQ(run.Presenter().messages.size(), 2u);
    EXPECT_EQ(run.Presenter().messages[0].caption, u"エラー");
    EXPECT_EQ(run.Presenter().messages[1].caption, u"情報");
}

TEST(Application, FolderOfAPathKeepsOnlyTheRootsSlash) {
    EXPECT_EQ(ExtractFileDir("/opt/nupika/nupika"), "/opt/nupika");
    // The root's slash is kept: "/nupika" gives "/", not an empty folder, while a bare name gives
    // an empty one.
    EXPECT_EQ(ExtractFileDir("/nupika"), "/");
    EXPECT_EQ(ExtractFileDir("nupika"), "");
    EXPECT_FALSE(Application->ExeName().empty());
}

TEST(Application, StartedAsNameIsFoundAsTheShellFoundIt) {
    RunFolder run;
    // Expected paths are built from the canonical root because the resolver returns canonical
    // paths, as the '..' and link cases show.
    const fs::path root = fs::canonical(run.Root());
    fs::create_directories(root / "bin");
    for (const char* name : {"bin/nupika", "nupika-here"}) {
        testing_support::WriteFile(root / name, "#!/bin/sh\n");
        fs::permissions(root / name, fs::perms::owner_all);
    }
    testing_support::WriteFile(root / "bin" / "plain", "");
    // A link to bin, so "linked/nupika" resolves through it to the real path of the script.
    fs::create_directory_symlink(root / "bin", root / "linked");
    const std::string cwd = root.string();
    const std::string exe = (root / "bin" / "nupika").string();
    const struct {
        std::string name, cwd, path, found;
    } cases[] = {
        {exe, "", "", exe},                                    // absolute
        {"bin/nupika", cwd, "", exe},                          // relative to the working folder
        {"./linked/../bin/nupika", cwd, "", exe},              // made canonical
        {"linked/nupika", cwd, "", exe},                       // a link to the real folder
        {"nupika", cwd, "/nonexistent:" + cwd + "/bin", exe},  // looked up on PATH
        {"nupika", cwd, "bin", exe},                           // a relative PATH entry
        {"nupika-here", cwd, "/nonexistent::", (root / "nupika-here").string()},  // empty: cwd
        {"nupika", cwd, "/nonexistent", ""},  // on no folder of PATH
        {"bin/plain", cwd, "", ""},           // not executable
        {"bin", cwd, cwd, ""},                // a folder
        {"bin/nupika", "", "", ""},           // working folder unknown
        {"", cwd, cwd, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveStartedAs(c.name, c.cwd, c.path), c.found) << c.name << " in " << c.path;
    }
}

TEST(Application, ClassNameIsTheDemangledRunTimeClass) {
    EXPECT_EQ(ExceptionClassName(EStringListError(u"")), u"EStringListError");
    const Exception& base = EFCreateError(u"");
    EXPECT_EQ(ExceptionClassName(base), u"EFCreateError");
}

}  // namespace
