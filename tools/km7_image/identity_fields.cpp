/*
 * Translates between the four text fields and the fixed-length identity block. Building does not
 * check lengths, so ValidateFields has to pass before BuildBlock; reading accepts any block and
 * stops a field at its first zero byte.
 */
#include "tools/km7_image/identity_fields.hpp"

#include <algorithm>

#include "tools/km7_image/errors.hpp"
#include "tools/km7_image/text_format.hpp"

namespace km7::imagetool {
namespace {

void ValidateField(const char* name, const std::string& value, int length) {
    if (value.empty() || static_cast<int>(value.size()) > length) {
        throw UsageError(std::string("--") + name + " takes 1 to " + std::to_string(length) +
                         " characters, not " + std::to_string(value.size()));
    }
    for (char c : value) {
        // Where char is signed, bytes from 0x80 up are negative and fall to the first test; where
        // it is unsigned, the second catches them.
        if (c < 0x20 || c > 0x7E) {
            throw UsageError(std::string("--") + name + " " + Quote(value) +
                             ": only printable ASCII characters");
        }
    }
}

void PutField(IdentityBlock& block, int offset, int length, const std::string& value) {
    // Blanks go in first, so a shorter value leaves the rest padded: "ABC" in the 8-byte vendor
    // field is followed by five blanks. A value longer than the field would run into the bytes
    // after it.
    std::fill_n(block.begin() + offset, length, ' ');
    std::copy(value.begin(), value.end(), block.begin() + offset);
}

}  // namespace

void ValidateFields(const IdentityFields& fields) {
    ValidateField("vendor", fields.vendor, kVendorLength);
    ValidateField("product", fields.product, kProductLength);
    ValidateField("revision", fields.revision, kRevisionLength);
    ValidateField("date", fields.date, kDateLength);
}

IdentityBlock BuildBlock(const IdentityFields& fields) {
    IdentityBlock block;
    // Covers the bytes that no field writes, the vendor-specific ones and the last two.
    block.fill(' ');
    std::copy(std::begin(kIdentityHeader), std::end(kIdentityHeader), block.begin());
    block[6] = 0x00;
    block[7] = 0x00;
    PutField(block, kVendorOffset, kVendorLength, fields.vendor);
    PutField(block, kProductOffset, kProductLength, fields.product);
    PutField(block, kRevisionOffset, kRevisionLength, fields.revision);
    PutField(block, kDateOffset, kDateLength, fields.date);
    return block;
}

std::string FieldText(const IdentityBlock& block, int offset, int length) {
    auto begin = block.begin() + offset;
    // Without a zero byte the full length is returned, padding included: a product built from
    // "ABC" comes back with 13 trailing blanks.
    auto end = std::find(begin, begin + length, BYTE{0});
    return std::string(begin, end);
}

std::string ComparedProduct(const IdentityBlock& block) {
    return FieldText(block, kProductOffset, kProductLength);
}

std::string DescribeFields(const IdentityBlock& block) {
    return "vendor " + Quote(FieldText(block, kVendorOffset, kVendorLength)) + " product " +
           Quote(ComparedProduct(block)) + " revision " +
           Quote(FieldText(block, kRevisionOffset, kRevisionLength)) + " date " +
           Quote(FieldText(block, kDateOffset, kDateLength));
}

}  // namespace km7::imagetool
