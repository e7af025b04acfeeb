#pragma once

#include <streambuf>
#include <vector>

// Standard output for the companion: a buffer written to a descriptor whose
// writes end on a stop signal. The standard streams write again whatever
// interrupts them, so a run blocked on a full pipe (a reader that reads no
// more) would never see Ctrl+C or SIGTERM; here an interrupted write gives up
// once a stop has been asked, and the stream goes bad, which ends the run.
class DescriptorOutput : public std::streambuf {
  public:
    explicit DescriptorOutput(int fd);
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    // Writes what the buffer holds; false when it could not.
    bool Drain();

    int fd_;
    std::vector<char> buffer_;
    bool failed_ = false;
};
