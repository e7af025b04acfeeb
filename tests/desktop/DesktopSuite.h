#pragma once

// What the desktop scenarios share: one desktop for a whole suite, and the
// program's runs on it checked for the sanitizers' reports.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Desktop.h"
#include "support/TempFolder.h"

namespace desktop {

// A suite of scenarios on one desktop, made before its first test; a desktop
// that cannot be made fails every test with its reason, its logs kept.
class DesktopSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            logs_ = std::make_unique<testing_support::TempFolder>("nupika-xlogs");
            desktop_ = std::make_unique<Desktop>(logs_->Path());
        } catch (const std::exception& e) {
            failure_ = e.what();
            if (logs_) {
                logs_->Keep();  // the failure names its logs
            }
        }
    }
    static void TearDownTestSuite() {
        desktop_.reset();
        logs_.reset();
    }
    void SetUp() override { ASSERT_NE(desktop_, nullptr) << failure_; }

    const Desktop& D() const { return *desktop_; }

  private:
    static inline std::unique_ptr<Desktop> desktop_;
    static inline std::unique_ptr<testing_support::TempFolder> logs_;
    static inline std::string failure_;
};

// What the system's libraries leak on a real desktop is not ours; a leak of
// ours still ends the run with a report.
inline void SuppressSystemLeaks(Environment& env) {
    const std::string leakOptions = env.Get("LSAN_OPTIONS");
    env.Set("LSAN_OPTIONS", (leakOptions.empty() ? "" : leakOptions + ":") +
                                "suppressions=" NUPIKA_LSAN_SUPPRESSIONS);
}

// The program's log holds no report of the sanitizers.
inline void ExpectNoSanitizerReport(const std::string& log) {
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

}  // namespace desktop
