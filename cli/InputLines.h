#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What one read of the input gave.
struct InputChunk {
    enum class Kind { Bytes, End, Stopped, Failed };
    Kind kind = Kind::End;
    std::size_t size = 0;  // bytes read, for Bytes
    int error = 0;         // the read's errno, for Failed
};

// Where the companion's input comes from: standard input in a run.
class InputSource {
  public:
    virtual ~InputSource() = default;
    // Reads at most `size` bytes into `buffer`, waiting until some come.
    virtual InputChunk Read(char* buffer, std::size_t size) = 0;
};

// A descriptor read as it becomes readable. While it waits, a stop signal
// (the read end of StopSignals, or -1) ends the wait: a reader blocked in
// read(2) would not return for a signal whose handler restarts it.
class DescriptorInput : public InputSource {
  public:
    // `beforeWait` runs each time the input has nothing ready and the read
    // is about to wait: whoever wrote the input may be waiting for answers.
    DescriptorInput(int input, int stop, std::function<void()> beforeWait);
    InputChunk Read(char* buffer, std::size_t size) override;

  private:
    int input_;
    int stop_;
    std::function<void()> beforeWait_;
};

// The input cut into lines. A line ends at "\r\n", "\n" or "\r" alone, as the
// national list's lines do; the last line needs no end. A line longer than
// kLongestLine keeps its first kLongestLine bytes, and the rest is counted
// and passed over, so memory stays bounded whatever comes in.
class InputLines {
  public:
    // Far above the longest written code ("〒４５２−０９６１" with blanks
    // around it is some 30 bytes), so that no code a person writes is cut.
    static constexpr std::size_t kLongestLine = 1024;

    explicit InputLines(InputSource& source);

    enum class Next { Line, End, Stopped, Failed };
    // Reads the next line. After Failed, Error() holds the read's errno;
    // after End, Stopped and Failed no line is given.
    Next Read();

    // The line read, without its end, at most kLongestLine bytes.
    std::string_view Line() const { return line_; }
    // How many bytes of the line were passed over past kLongestLine.
    std::size_t LeftOut() const { return leftOut_; }
    int Error() const { return error_; }

  private:
    void Keep(const char* bytes, std::size_t size);

    InputSource& source_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string line_;
    std::size_t leftOut_ = 0;
    // A "\n" that follows a "\r" belongs to the same line end, even when the
    // two come in different reads.
    bool afterCr_ = false;
    bool ended_ = false;
    int error_ = 0;
};
