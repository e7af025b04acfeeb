#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Application.h"
#include "support/TempFolder.h"

namespace testing_support {

// How soon a stop signal must have ended a program. The sanitizers' own work
// at exit (LeakSanitizer walks the whole heap) comes on top in their builds.
#ifdef NUPIKA_SANITIZED
inline constexpr std::chrono::milliseconds kEndAfterSignalWithin{2500};
#else
inline constexpr std::chrono::milliseconds kEndAfterSignalWithin{1000};
#endif

// One message box as the program showed it.
struct ShownMessage {
    WindowHandle owner;
    std::u16string text;
    std::u16string caption;
    MessageKind kind;
};

// Answers every box at once and remembers it, so no test waits on a modal box.
class RecordingPresenter : public MessagePresenter {
  public:
    void ShowMessage(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                     MessageKind kind) override {
        messages.push_back({owner, text, caption, kind});
    }
    void Beep(unsigned type) override { beeps.push_back(type); }

    std::vector<ShownMessage> messages;
    std::vector<unsigned> beeps;
};

// A fresh folder laid out as the program's own: the executable is taken to
// live in it, so the store reads <folder>/data/KEN_ALL.CSV. Installs a
// recording presenter and the title "ヌピカ"; undoes all of it on destruction.
class RunFolder {
  public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& Root() const { return root_.Path(); }
    std::filesystem::path Data() const { return root_ / "data"; }
    std::filesystem::path Cache() const { return root_ / "data" / "prefectures"; }
    RecordingPresenter& Presenter() { return *presenter_; }

    // Writes data/KEN_ALL.CSV: UTF-8 lines, each encoded to code page 932 and
    // ended by "\r\n".
    void WriteList(const std::vector<std::string>& utf8Lines);
    // Writes data/KEN_ALL.CSV byte for byte.
    void WriteListBytes(const std::string& bytes);
    // Copies a file in as data/KEN_ALL.CSV.
    void CopyList(const std::filesystem::path& from);
    // Writes data/JIGYOSYO.CSV, the offices' list, as WriteList does.
    void WriteOffices(const std::vector<std::string>& utf8Lines);

  private:
    TempFolder root_;
    std::shared_ptr<RecordingPresenter> presenter_;
    std::shared_ptr<MessagePresenter> previous_;
};

// A national-list line with the given code, prefecture, city and town in the
// published column layout (UTF-8).
std::string ListLine(const std::string& code, const std::string& prefecture,
                     const std::string& city, const std::string& town);

// An offices' list line (UTF-8) in the published column layout: the office's
// name, its address in four parts, its code and its kind (0 office, 1 box).
std::string OfficeLine(const std::string& code, const std::string& name,
                       const std::string& prefecture, const std::string& city,
                       const std::string& town, const std::string& rest,
                       const std::string& kind = "0");

// The same line in code page 932, ended by "\r\n", with a plain city and town.
std::string AnsiListLine(const std::string& code, const std::string& prefecture,
                         const std::string& city = "市", const std::string& town = "町");

// A line with its first `marker` (ASCII) replaced by raw bytes, valid 932 or not.
std::string WithRawBytes(std::string line, const std::string& marker, const std::string& bytes);

// 932 bytes of a UTF-8 text; UTF-8 of 932 bytes.
AnsiString A(const std::string& utf8);
std::string U(const AnsiString& ansi);

// For its life, file permissions hold for this thread even when it runs as
// root: the rights to pass over them are set aside, then given back. For a
// user without them it changes nothing.
class FilePermissionsHold {
  public:
    FilePermissionsHold();
    ~FilePermissionsHold();
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Path of Japan Post's unpacked list, or empty when it is absent.
std::string RealListPath();
// The same for its UTF-8 edition (utf_ken_all.csv).
std::string RealUtf8ListPath();
// Path of Japan Post's unpacked offices' list, or empty when it is absent.
std::string RealOfficesPath();

}  // namespace testing_support

// Skips the current test when one of Japan Post's lists is not available:
// `path` is where it is unpacked, `zip` its archive in ../shared/data.
#define REQUIRE_REAL_FILE(path, zip)                                                      \
    do {                                                                                  \
        if ((path).empty()) {                                                             \
            GTEST_SKIP() << zip " is absent from ../shared/data: real-list test skipped"; \
        }                                                                                 \
    } while (0)
#define REQUIRE_REAL_LIST() REQUIRE_REAL_FILE(::testing_support::RealListPath(), "ken_all.zip")
#define REQUIRE_REAL_OFFICES() \
    REQUIRE_REAL_FILE(::testing_support::RealOfficesPath(), "jigyosyo.zip")
