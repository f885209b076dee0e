/*
 * Checks Uuid as text, as bytes and as a key: parsing and writing, the form of random ids,
 * ordering, equality and hashing. Text and bytes are tested against each other by round trips, and
 * comparisons against those of the raw byte arrays.
 */
#include "Platform/Core/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using Platform::Core::Uuid;

TEST(Uuid, WritesUpperCaseAndReadsAnyCase) {
    const auto id = Uuid::parse("0f8e1d2c-3b4a-4958-a7b6-c5d4e3f2a1b0");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1B0");
    EXPECT_EQ(Uuid::parse("0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1B0"), id);
    EXPECT_EQ(Uuid::parse("0f8E1d2C-3B4a-4958-A7b6-c5D4e3F2a1B0"), id);
    // Bytes follow the text from left to right: the first pair of digits is byte 0 and the last is
    // byte 15.
    EXPECT_EQ(id->bytes()[0], 0x0F);
    EXPECT_EQ(id->bytes()[15], 0xB0);
}

// Every byte value, in every position: written in place exactly as `string()` spells it, and nothing beyond the
// 36 characters.
TEST(Uuid, WritesEveryByteInPlaceAsItsString) {
    for (int value = 0; value < 256; ++value) {
        Uuid::Bytes bytes;
        // The cast wraps modulo 256, so each position takes every byte value as value runs from 0
        // to 255, while neighbours differ by 17. For value 250, byte 1 is 267 - 256 = 11.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value + 17 * i);
        const Uuid id(bytes);
        // One guard character on each side shows any write outside the 36 characters.
        std::string out(Uuid::stringLength + 2, '#');
        id.writeString(out.data() + 1);
        EXPECT_EQ(out, "#" + id.string() + "#");
        EXPECT_EQ(Uuid::parse(out.substr(1, Uuid::stringLength)), id);
    }
}

TEST(Uuid, RefusesBadText) {
    // Several entries are exactly 36 bytes long, such as those with a leading space, a plus sign
    // or two non-ASCII bytes, so a check of the length alone would let them through.
    for (const char* text : {"", "0F8E1D2C3B4A4958A7B6C5D4E3F2A1B0", "{0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1B0}",
                             "0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1B", "0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1B00",
                             "0F8E1D2-C3B4A-4958-A7B6-C5D4E3F2A1B0", "0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1BG",
                             "0F8E1D2C_3B4A-4958-A7B6-C5D4E3F2A1B0", " 0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1B",
                             "0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1+0", "0F8E1D2C-3B4A-4958-A7B6-C5D4E3F2A1\xc3\xa9"}) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, RandomIdsAreVersion4WithTheStandardVariantAndDistinct) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        // The version is the high half of byte 6, and the variant is the top two bits of byte 8,
        // binary 10. In the text byte 6 starts at index 14, after twelve digits and two dashes.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_EQ(id.string()[14], '4');
        EXPECT_EQ(Uuid::parse(id.string()), id);
        EXPECT_TRUE(seen.insert(id).second);
    }
}

TEST(Uuid, NilAndOrdering) {
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_EQ(Uuid().string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(Uuid::random().isNil());
    // Low differs from nil only in its last byte and high only in its first, so the order must be
    // decided from the first byte on.
    const auto low = *Uuid::parse("00000000-0000-0000-0000-000000000001");
    const auto high = *Uuid::parse("10000000-0000-0000-0000-000000000000");
    EXPECT_LT(low, high);
    EXPECT_LT(Uuid(), low);
}

// Ids compare as their bytes do, whichever byte differs and whatever its high bit; the hash keeps its values
// (iteration orders of hashed tables depend on them).
TEST(Uuid, ComparesAndHashesAsItsBytes) {
    std::vector<Uuid> ids = {Uuid(), *Uuid::parse("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")};
    for (std::size_t position = 0; position < 16; ++position)
        for (const std::uint8_t value :
             {std::uint8_t{0x01}, std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0xFE}}) {
            // Only one byte is set, so the comparison has to find it at each position. The values
            // 0x7F and 0x80 would change places if bytes were compared as signed.
            Uuid::Bytes bytes{};
            bytes[position] = value;
            ids.emplace_back(bytes);
        }
    for (int i = 0; i < 20; ++i) ids.push_back(Uuid::random());
    for (const Uuid& a : ids)
        for (const Uuid& b : ids) {
            EXPECT_EQ(a <=> b, a.bytes() <=> b.bytes()) << a.string() << " " << b.string();
            EXPECT_EQ(a == b, a.bytes() == b.bytes()) << a.string() << " " << b.string();
        }
    // The expected hash takes each half of the id as a 64-bit number, first byte most significant,
    // multiplies the second half with wrap-around and combines the two by exclusive or.
    EXPECT_EQ(std::hash<Uuid>()(*Uuid::parse("01234567-89AB-CDEF-FEDC-BA9876543210")),
              std::size_t{0x0123456789ABCDEFULL ^ (0xFEDCBA9876543210ULL * 0x9E3779B97F4A7C15ULL)});
}
