#include "tools/check_suffix_array.h"

#include <algorithm>

namespace orv::tools {

namespace {

// Induced sorting after Nong, Zhang and Chan. A suffix is S-type when it is
// smaller than the suffix after it, L-type otherwise; an LMS position is an
// S-type position after an L-type one. Sorting the LMS substrings, naming
// them and sorting the reduced string of names recursively orders the LMS
// suffixes; every other suffix is then induced from them in two passes.
class Sais {
  public:
    Sais(const std::int32_t* s, std::int32_t* sa, std::int32_t n, std::int32_t k, StopPoll& poll)
        : s_(s), sa_(sa), n_(n), k_(k), poll_(poll), stype_(static_cast<std::size_t>(n)),
          bucket_(static_cast<std::size_t>(k)) {}

    bool run();

  private:
    // Asked once per 64K positions of a pass.
    bool step(std::int32_t i) { return (i & 0xFFFF) != 0 || poll_.tick(0x10000); }
    bool lms(std::int32_t i) const {
        return i > 0 && stype_[static_cast<std::size_t>(i)] && !stype_[static_cast<std::size_t>(i - 1)];
    }
    bool buckets(bool ends);
    bool induce();
    bool name_lms(std::int32_t n1, std::int32_t& names);

    const std::int32_t* s_;
    std::int32_t* sa_;
    std::int32_t n_, k_;
    StopPoll& poll_;
    std::vector<std::uint8_t> stype_;  // 1: S-type (bytes: read in every pass, faster than bits)
    std::vector<std::int32_t> bucket_;
};

bool Sais::buckets(bool ends) {
    std::fill(bucket_.begin(), bucket_.end(), 0);
    for (std::int32_t i = 0; i < n_; ++i) {
        if (!step(i)) return false;
        ++bucket_[static_cast<std::size_t>(s_[i])];
    }
    std::int32_t sum = 0;
    for (std::int32_t& b : bucket_) {
        sum += b;
        b = ends ? sum : sum - b;
    }
    return true;
}

bool Sais::induce() {
    if (!buckets(false)) return false;
    for (std::int32_t i = 0; i < n_; ++i) {
        if (!step(i)) return false;
        const std::int32_t j = sa_[i] - 1;
        if (j >= 0 && !stype_[static_cast<std::size_t>(j)]) sa_[bucket_[static_cast<std::size_t>(s_[j])]++] = j;
    }
    if (!buckets(true)) return false;
    for (std::int32_t i = n_ - 1; i >= 0; --i) {
        if (!step(i)) return false;
        const std::int32_t j = sa_[i] - 1;
        if (j >= 0 && stype_[static_cast<std::size_t>(j)]) sa_[--bucket_[static_cast<std::size_t>(s_[j])]] = j;
    }
    return true;
}

// The sorted LMS substrings are in sa_[0..n1); equal neighbours get the same
// name. Names go to sa_[n1 + pos / 2] (two LMS positions are never adjacent),
// then are packed, in text order, at the end of sa_.
bool Sais::name_lms(std::int32_t n1, std::int32_t& names) {
    std::fill(sa_ + n1, sa_ + n_, -1);
    names = 0;
    std::int32_t prev = -1;
    for (std::int32_t i = 0; i < n1; ++i) {
        if (!step(i)) return false;
        const std::int32_t pos = sa_[i];
        bool diff = prev < 0;
        for (std::int32_t d = 0; !diff && d < n_; ++d) {
            const auto a = static_cast<std::size_t>(pos + d), b = static_cast<std::size_t>(prev + d);
            if (s_[a] != s_[b] || stype_[a] != stype_[b]) {
                diff = true;
            } else if (d > 0 && (lms(pos + d) || lms(prev + d))) {
                break;
            }
        }
        if (diff) {
            ++names;
            prev = pos;
        }
        sa_[n1 + pos / 2] = names - 1;
    }
    for (std::int32_t i = n_ - 1, j = n_ - 1; i >= n1; --i) {
        if (sa_[i] >= 0) sa_[j--] = sa_[i];
    }
    return true;
}

bool Sais::run() {
    stype_[static_cast<std::size_t>(n_ - 1)] = 1;
    for (std::int32_t i = n_ - 2; i >= 0; --i) {
        if (!step(i)) return false;
        const auto u = static_cast<std::size_t>(i);
        stype_[u] = s_[i] < s_[i + 1] || (s_[i] == s_[i + 1] && stype_[u + 1] != 0);
    }
    // Stage 1: LMS positions at their buckets' ends, induce, and name the
    // sorted LMS substrings.
    if (!buckets(true)) return false;
    std::fill(sa_, sa_ + n_, -1);
    for (std::int32_t i = 1; i < n_; ++i) {
        if (!step(i)) return false;
        if (lms(i)) sa_[--bucket_[static_cast<std::size_t>(s_[i])]] = i;
    }
    if (!induce()) return false;
    std::int32_t n1 = 0;
    for (std::int32_t i = 0; i < n_; ++i) {
        if (!step(i)) return false;
        if (lms(sa_[i])) sa_[n1++] = sa_[i];
    }
    std::int32_t names = 0;
    if (!name_lms(n1, names)) return false;

    // Stage 2: order the LMS suffixes through the reduced string.
    std::int32_t* s1 = sa_ + n_ - n1;
    if (names < n1) {
        Sais sub(s1, sa_, n1, names, poll_);
        if (!sub.run()) return false;
    } else {
        for (std::int32_t i = 0; i < n1; ++i) sa_[s1[i]] = i;
    }

    // Stage 3: put the ordered LMS suffixes at their buckets' ends and induce
    // the rest.
    if (!buckets(true)) return false;
    for (std::int32_t i = 1, j = 0; i < n_; ++i) {
        if (!step(i)) return false;
        if (lms(i)) s1[j++] = i;
    }
    for (std::int32_t i = 0; i < n1; ++i) sa_[i] = s1[sa_[i]];
    std::fill(sa_ + n1, sa_ + n_, -1);
    for (std::int32_t i = n1 - 1; i >= 0; --i) {
        const std::int32_t j = sa_[i];
        sa_[i] = -1;
        sa_[--bucket_[static_cast<std::size_t>(s_[j])]] = j;
    }
    return induce();
}

}  // namespace

bool build_suffix_array(const std::vector<std::int32_t>& text, std::int32_t alphabet,
                        std::vector<std::int32_t>& sa, StopPoll& poll) {
    const auto n = static_cast<std::int32_t>(text.size());
    sa.assign(text.size(), 0);
    if (n <= 1) return poll.tick();
    Sais sais(text.data(), sa.data(), n, alphabet, poll);
    return sais.run();
}

}  // namespace orv::tools
