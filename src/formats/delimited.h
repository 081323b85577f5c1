// Line-oriented text formats: comma-separated text in three flavours (csv,
// asc and the Opel Navi poi layout), tab-separated text, each in ANSI, UTF-16LE
// or UTF-8, and the TomTom phonebook.
//
// Readers take the whole file image (without any terminator) and never fail
// on content: malformed lines add nothing. Writers return 0 or 14221.
#pragma once

#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// Comma-separated text. ctx.format picks the flavour: csv, asc or poi (any
// other format reads as csv). On return it names the flavour and the encoding
// found, so that a later Save writes the same variant.
Status read_comma(std::string_view image, ReadContext& ctx, RowSink& sink);

// Tab-separated text. A file whose first byte is a double quote and whose
// first line holds no tab is a phonebook: ctx.format becomes kPhonebook and
// read_phonebook runs. Otherwise ctx.format becomes tab-separated text in the
// encoding found.
Status read_tab(std::string_view image, ReadContext& ctx, RowSink& sink);

// The TomTom phonebook. During Open the table kind becomes Phonebook.
Status read_phonebook(std::string_view image, ReadContext& ctx, RowSink& sink);

// Comma-separated text; flavour and encoding from ctx.format (text in any
// encoding writes UTF-8).
Status write_comma(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

// Tab-separated text, in the encoding of ctx.format (UTF-8 when it names
// none); the coordinate order follows ctx.options.lng_first.
Status write_tab(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

// The TomTom phonebook. Rows without a phone cannot be carried: they are left
// out and counted in ctx.left_out.
Status write_phonebook(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

}  // namespace orv::formats
