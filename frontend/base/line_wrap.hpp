// Breaking command lines that are too long for one engine line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::fe {

// Cuts text into pieces of at most width characters. A cut is made after a
// blank that stands outside double quotes (the blank stays at the end of its
// piece, so the words stay apart when the engine joins the pieces); only a
// stretch without such a blank is cut inside, at width characters.
std::vector<std::string> split_long_line(std::string_view text, std::size_t width);

// The pieces of split_long_line joined with "&" CR LF after every piece but the last.
std::string wrap_with_continuation(std::string_view text, std::size_t width);

std::string trim(std::string_view s);
// ASCII letters changed to upper or lower case.
std::string upper_ascii(std::string s);
std::string lower_ascii(std::string s);

}  // namespace vk::fe
