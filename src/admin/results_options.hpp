#pragma once

#include <string>
#include <vector>

namespace plebix {

// What the sysop asked of the bulletin and html commands.
struct BulletinOptions {
    enum class Format { ansi, text };
    enum class Charset { cp437, utf8 };
    Format format = Format::ansi;
    Charset charset = Charset::cp437;
    int width = 80;           // the callers' screen width, kMinBulletinWidth-kMaxBulletinWidth
    std::vector<int> topics;  // numbers as callers see them, in the order wanted; empty: all
    bool operator==(const BulletinOptions&) const = default;
};

inline constexpr int kMinBulletinWidth = 40;
inline constexpr int kMaxBulletinWidth = 200;

struct HtmlOptions {
    std::string title = "Voting results";
    bool operator==(const HtmlOptions&) const = default;
};

}  // namespace plebix
