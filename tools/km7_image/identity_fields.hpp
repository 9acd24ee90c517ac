// The identity block as people write it: four ASCII fields, blank-padded to their lengths in
// the 56-byte block (header, flags 00 00, vendor, product, revision, eight vendor-specific
// blanks, date, two blanks).
#pragma once

#include <array>
#include <string>

#include "image/identity.hpp"

namespace km7::imagetool {

using IdentityBlock = std::array<BYTE, kIdentityLength>;

struct IdentityFields {
    std::string vendor;
    std::string product;
    std::string revision;
    std::string date;
};

// Each field 1 to its length (8, 16, 4, 10) printable ASCII characters; UsageError otherwise.
void ValidateFields(const IdentityFields& fields);
IdentityBlock BuildBlock(const IdentityFields& fields);

// The field as the update's string holds it: its bytes up to the first zero byte.
std::string FieldText(const IdentityBlock& block, int offset, int length);
// The product the update compares with the drive's.
std::string ComparedProduct(const IdentityBlock& block);
// vendor "..." product "..." revision "..." date "..."
std::string DescribeFields(const IdentityBlock& block);

}  // namespace km7::imagetool
