// The reading shared by KML and GPX, which knows nothing of either: every
// element of one name in a markup image, in document order, handed to a
// format's reader. Large texts are read on two threads; the sink sees the
// same rows in the same order either way.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// How KML and GPX texts are read (ReadContext::tuning; without one, these
// defaults). Every setting gives the same rows; tests and fuzzing change them
// to reach with small inputs what large files do.
struct ReadTuning {
    // Texts from this size on are read on two threads.
    std::size_t two_threads_from = std::size_t{4} << 20;
    // Such a text is read in parts of about this size, each taken by
    // whichever thread is free.
    std::size_t part_bytes = std::size_t{2} << 20;
    // Elements of the most common shape are read straight from the markup
    // instead of through the XML parser (off: every element is parsed).
    bool markup_shortcuts = true;
};

namespace xml {

// A format's rules for its elements. Each thread reading has a reader of its
// own, made for the sink its rows go to. Readers are kept apart in memory
// (the threads write to them all the time; memory two threads write to in
// the same cache line slows both).
class alignas(128) ElementReader {
  public:
    virtual ~ElementReader() = default;
    // Reads an element the XML parser made: 0, or a message id that ends
    // the reading.
    virtual int element(pugi::xml_node e) = 0;

    // Whether the reader takes elements of the most common shape straight
    // from the markup, with the result the XML parser would give.
    virtual bool reads_plain_shapes() const { return false; }
    // Whether the element whose start tag begins at `at` has that shape;
    // when it has, `end` is set just past it and take_plain() reads it.
    virtual bool plain_shape(std::string_view text, std::size_t at, std::size_t& end) {
        (void)text, (void)at, (void)end;
        return false;
    }
    // Reads the element plain_shape() last accepted: 0 or a message id.
    virtual int take_plain() { return 0; }
};

// Makes the reader whose rows go to the given sink.
using MakeReader = std::function<std::unique_ptr<ElementReader>(RowSink&)>;

// Hands every element named `want` (its local name, in any case) in the
// image to a reader make() gives, in document order. The image is converted
// to UTF-8 first when it is UTF-16 or declares a legacy code page.
// Returns the readers' first message, 14224 for damaged markup (the elements
// before the fault have been read), else done (also after a stop).
Status for_each_element(std::string_view image, std::string_view want, const ReadContext& ctx,
                        RowSink& sink, const MakeReader& make);

}  // namespace xml
}  // namespace orv::formats
