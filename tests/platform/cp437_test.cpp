// The glyph the program shows for every byte of code page 437.
#include "platform/pc/cp437.h"

#include <gtest/gtest.h>

#include "support/code_page_437.h"

namespace {

TEST(CodePage437, EveryByteShowsItsPublishedCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    EXPECT_EQ(static_cast<uint32_t>(cp437_to_unicode(b)), static_cast<uint32_t>(published_cp437(b)))
        << "byte " << std::hex << byte;
  }
}

}  // namespace
