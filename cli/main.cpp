#include "cli/CommandLine.h"

#include "core/PictureHeader.h"
#include "core/QuietErrors.h"

#include <clocale>
#include <iostream>
#include <streambuf>

#include <unistd.h>

#include <opencv2/core/utils/logger.hpp>

namespace {

// Writes straight to a descriptor, unbuffered: our messages keep their place
// among those of other threads and survive a quieted standard error.
class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int fd) : m_fd(fd) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        std::streamsize done = 0;
        while (done < count) {
            const ssize_t written = write(m_fd, data + done, std::size_t(count - done));
            if (written <= 0)
                return done;
            done += written;
        }
        return done;
    }

  private:
    int m_fd;
};

} // namespace

// Runs before any library's initialisation, so that the image library reads
// our pixel limit instead of a setting of its own that could stop it loading.
[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const prepareImageLibrary)(int, char**, char**) = PrepareImageLibrary;

int main(int argc, char** argv) {
    // The zoom text is read with the user's decimal separator.
    std::setlocale(LC_ALL, "");
    // Files that cannot be read are reported in our own words; the image
    // library's warnings about them would only repeat it.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    DescriptorBuffer errors(OwnStandardError());
    std::ostream err(&errors);
    return RunCommandLine({argv + 1, argv + argc}, std::cout, err, isatty(STDERR_FILENO) == 1);
}
