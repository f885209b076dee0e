/*
 * Hashes the namespace's bytes followed by a name and shapes the digest into a UUID;
 * derivedAssetID joins its parts into that name.
 */
#include "InterchangeKit/AssetIdentity.h"

#include <openssl/sha.h>

#include <string>

namespace InterchangeKit {

using Platform::Core::Uuid;

const Uuid& interchangeAssetNamespace() {
    static const Uuid space = *Uuid::parse("6F1C3A52-8E0D-4B7A-9C41-2D5E8F6A0B13");
    return space;
}

Uuid nameBasedUuid(const Uuid& space, std::string_view name) {
    std::string input(space.bytes().begin(), space.bytes().end());
    input.append(name);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    Uuid::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = digest[i];
    // Byte 6 takes version 5 in its high four bits, byte 8 the variant in its top two: 0xA7
    // becomes 0x57, 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

Uuid derivedAssetID(std::initializer_list<std::string_view> parts) {
    std::string name;
    for (const auto part : parts) {
        name.append(part);
        // Without this, {"ab", "c"} and {"a", "bc"} would both hash "abc".
        name.push_back('\0');
    }
    return nameBasedUuid(interchangeAssetNamespace(), name);
}

}  // namespace InterchangeKit
