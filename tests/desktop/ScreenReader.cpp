/*
 * Runs a real Orca against a private speech-dispatcher and turns Orca's log into the list of what
 * it said. The constructor writes the speech server's settings into a temporary home, starts the
 * server and waits for its socket, then starts Orca and waits for its opening announcement. Press
 * and Type count the utterances before acting, act on the desktop, then hand that count to WaitFor
 * through After. WaitFor polls Spoken, which rereads the whole log on each call, until the
 * expected text appears and the speech settles. The destructor stops Orca before the speech
 * server.
 */
#include "ScreenReader.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/TestSupport.h"

namespace desktop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Marks a spoken utterance in Orca's log; the utterance's text starts right after this prefix and
// its opening quote, wherever the prefix sits on the line.
constexpr std::string_view kSpeech = "SPEECH OUTPUT: '";
// Orca goes on with a text's later lines on lines of their own, indented past
// its time stamp.
constexpr std::string_view kContinued = "                  ";

// Where an utterance's quoted text ends: its closing quote, then the voice
// that Orca notes after it ("{...}", "[{...}]") or the end of the line.
std::size_t EndOfUtterance(const std::string& text) {
    // Quotes are tried from the last one backwards, so an apostrophe inside the text is never
    // taken as the end. For "it's done' {en}" the last quote is followed by '{' and is returned;
    // for "it's" alone the only quote is followed by 's', so the result is npos. Stopping at quote
    // 0 keeps quote - 1 from wrapping around.
    for (std::size_t quote = text.rfind('\''); quote != std::string::npos;
         quote = quote == 0 ? std::string::npos : text.rfind('\'', quote - 1)) {
        std::size_t next = text.find_first_not_of(' ', quote + 1);
        if (next == std::string::npos || text[next] == '{' || text[next] == '[') {
            return quote;
        }
    }
    // npos tells Spoken that the utterance goes on in a later line of the log.
    return std::string::npos;
}

// Strips spaces before the closing quote; other whitespace and leading spaces are kept.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Builds the transcript form "a | b | c"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& utterances) {
    std::string joined;
    for (const std::string& utterance : utterances) {
        joined += (joined.empty() ? "" : " | ") + utterance;
    }
    return joined;
}

// The speech server's settings: its voice, espeak-ng, speaking to ALSA's
// null device. On PulseAudio, where a desktop has it, it hangs at its end.
void WriteSpeechSettings(const fs::path& home) {
    const fs::path folder = home / "speech-dispatcher";
    fs::create_directories(folder / "modules");
    testing_support::WriteFile(folder / "speechd.conf",
                               "LogLevel 3\n"
                               "LogDir \"" +
                                   home.string() +
                                   "\"\n"
                                   "AudioOutputMethod \"alsa\"\n"
                                   "AudioALSADevice \"null\"\n"
                                   "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                                   "DefaultModule espeak-ng\n");
    testing_support::WriteFile(folder / "modules" / "espeak-ng.conf", "");
    // Whatever else opens the default sound device finds the null one too.
    testing_support::WriteFile(home / ".asoundrc", "pcm.!default { type null }\n");
}

}  // namespace

// log_ can be built from home_ here because home_ is declared before it in the class and so is
// initialised first.
ScreenReader::ScreenReader(const Desktop& desktop) : desktop_(desktop), log_(home_ / "orca.log") {
    for (const char* folder : {"runtime", "config", "data", "cache", "orca"}) {
        fs::create_directory(home_ / folder);
    }
    // The runtime folder gets owner-only permissions, which the XDG base directory rules require
    // of XDG_RUNTIME_DIR.
    fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    WriteSpeechSettings(home_.Path());

    speechServer_ = std::make_unique<Process>(
        std::vector<std::string>{"speech-dispatcher", "--run-single", "--timeout", "0",
                                 "--config-dir", (home_ / "speech-dispatcher").string()},
        Env(), home_.Path(), home_ / "speech-dispatcher.out");
    // The socket appears under the private runtime folder because Env points XDG_RUNTIME_DIR
    // there.
    const fs::path socket = home_ / "runtime" / "speech-dispatcher" / "speechd.sock";
    // Waiting ends on the socket or on the server's exit; checking Running again afterwards makes
    // a server that died, even after creating its socket, count as a failure.
    if (!WaitUntil([&] { return fs::exists(socket) || !speechServer_->Running(); }, 60s) ||
        !speechServer_->Running()) {
        throw std::runtime_error("speech-dispatcher did not start (see " +
                                 (home_ / "speech-dispatcher.out").string() + ")");
    }

    orca_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/python3", NUPIKA_ORCA_LAUNCHER, log_.string(),
                                 (home_ / "orca").string()},
        Env(), home_.Path(), home_ / "orca.out");
    // WaitFor returns whatever was said even when it times out, so Said is checked here as well;
    // from 0 means the whole log is searched.
    if (!Said(WaitFor(0, "Screen reader on", 90s), "Screen reader on")) {
        throw std::runtime_error("Orca did not start (see " + (home_ / "orca.out").string() +
                                 " and " + log_.string() + ")");
    }
}

ScreenReader::~ScreenReader() {
    // Orca goes first and then the speech server; home_ is destroyed only after this body, so both
    // processes are gone before their folder is removed.
    orca_.reset();
    speechServer_.reset();
}

Environment ScreenReader::Env() const {
    Environment env = desktop_.Env();
    env.Set("HOME", home_.Path().string());
    env.Set("XDG_RUNTIME_DIR", (home_ / "runtime").string());
    env.Set("XDG_CONFIG_HOME", (home_ / "config").string());
    env.Set("XDG_DATA_HOME", (home_ / "data").string());
    env.Set("XDG_CACHE_HOME", (home_ / "cache").string());
    // Settings that Orca keeps through GSettings stay in memory.
    env.Set("GSETTINGS_BACKEND", "memory");
    return env;
}

// The log is reread from the start on every call. A missing log gives an empty list, and an
// utterance still open at the end of the log is left out until a later call finds its closing
// quote.
std::vector<std::string> ScreenReader::Spoken() const {
    std::ifstream in(log_);
    std::vector<std::string> utterances;
    std::string open;  // an utterance whose closing quote is on a later line
    bool opened = false;
    for (std::string line; std::getline(in, line);) {
        if (opened) {
            // Continuation lines lose Orca's indentation and are joined with "\n"; a line without
            // that indentation is appended whole.
            open += "\n" + (line.starts_with(kContinued) ? line.substr(kContinued.size()) : line);
        } else if (const std::size_t at = line.find(kSpeech); at != std::string::npos) {
            open = line.substr(at + kSpeech.size());
            opened = true;
        } else {
            continue;
        }
        // The end is checked after the first line too, so a one-line utterance closes at once.
        if (const std::size_t end = EndOfUtterance(open); end != std::string::npos) {
            utterances.push_back(Trimmed(open.substr(0, end)));
            opened = false;
        }
    }
    return utterances;
}

std::vector<std::string> ScreenReader::WaitFor(std::size_t from, const std::string& expected,
                                               std::chrono::milliseconds limit) const {
    std::vector<std::string> said;
    const auto heard = [&] {
        const std::vector<std::string> all = Spoken();
        // Clamping from means a start past the current count yields an empty list instead of an
        // iterator past the end.
        said.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                    all.end());
        return Said(said, expected);
    };
    if (!WaitUntil(heard, limit)) {
        // On timeout the partial speech is returned so the caller's transcript shows what was said
        // instead.
        return said;
    }
    // Whatever Orca says along with it comes close behind.
    std::size_t count = said.size();
    const auto quiet = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < quiet) {
        std::this_thread::sleep_for(800ms);
        // Only the refresh of said matters here; the result of Said is already known.
        heard();
        if (said.size() == count) {
            break;
        }
        count = said.size();
    }
    return said;
}

std::vector<std::string> ScreenReader::After(const std::string& step, std::size_t from,
                                             const std::string& expected,
                                             std::chrono::milliseconds limit) const {
    std::vector<std::string> said = WaitFor(from, expected, limit);
    std::cout << step << " → " << Joined(said) << std::endl;
    return said;
}

std::vector<std::string> ScreenReader::Press(const std::vector<std::string>& keys,
                                             const std::string& expected,
                                             std::chrono::milliseconds limit) const {
    // The count is taken before the keys go out, so only speech logged from this point on is
    // considered.
    const std::size_t from = Spoken().size();
    desktop_.Keys(keys);
    std::string step;
    // Builds the transcript label, e.g. {"ctrl+e", "Return"} becomes "ctrl+e Return".
    for (const std::string& key : keys) {
        step += (step.empty() ? "" : " ") + key;
    }
    return After(step, from, expected, limit);
}

std::vector<std::string> ScreenReader::Type(const std::string& text,
                                            const std::string& expected) const {
    const std::size_t from = Spoken().size();
    desktop_.Type(text);
    // The typed text is quoted in the transcript, and the wait is always 60 s.
    return After("\"" + text + "\"", from, expected, 60s);
}

// A plain substring match: an empty text matches as soon as there is any utterance, while an empty
// list never matches.
bool Said(const std::vector<std::string>& utterances, const std::string& text) {
    for (const std::string& utterance : utterances) {
        if (utterance.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace desktop
