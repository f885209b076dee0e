// Texts in memory of their own: written in pieces of any size, the room growing as needed, and read-only once
// finished.
#include "Platform/Core/MappedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Platform::Core::MappedText;
using Platform::Core::MappedTextWriter;

// Pieces of many sizes through every way of writing, from no room, too little room and ample room: the text is
// what the same appends give a std::string.
TEST(MappedText, HoldsWhatWasAppendedWhateverTheRoomItBeganWith) {
    for (const std::size_t expected : {std::size_t{0}, std::size_t{100}, std::size_t{8} << 20}) {
        MappedTextWriter writer(expected);
        std::string same;
        for (std::size_t i = 0; i < 3000; ++i) {
            const std::string piece(i % 97 * 41, char('a' + i % 26));
            if (i % 3 == 0) {
                writer.append(piece);
            } else if (i % 3 == 1) {
                std::memcpy(writer.reserve(piece.size()), piece.data(), piece.size());
                writer.commit(piece.size());
            } else {
                for (char c : piece.substr(0, 5)) writer.append(c);
                writer.append(std::string_view(piece).substr(std::min<std::size_t>(5, piece.size())));
            }
            same += piece;
        }
        ASSERT_EQ(writer.size(), same.size());
        const auto text = writer.finish();
        EXPECT_EQ(text->size(), same.size());
        EXPECT_TRUE(text->view() == same) << "begun with room for " << expected;
        EXPECT_EQ(writer.size(), 0u) << "the writer is empty once finished";
        writer.append("next");
        EXPECT_EQ(writer.finish()->view(), "next");
        EXPECT_TRUE(text->view() == same) << "a later text leaves a finished one as it was";
    }
    EXPECT_EQ(MappedTextWriter().finish()->view(), "");
    EXPECT_EQ(MappedText::copyOf("")->size(), 0u);
    EXPECT_EQ(MappedText::copyOf("copied")->view(), "copied");
}

// A finished text cannot be written, even by code that casts its constness away: the kernel may be sending its
// pages by reference.
TEST(MappedTextDeathTest, AFinishedTextIsReadOnly) {
    const auto text = MappedText::copyOf(std::string(10000, 'x'));
    EXPECT_DEATH(const_cast<char*>(text->data())[100] = 'y', "");
}

}  // namespace
