// Converting one file into another format without a document: the command
// line's convert and info commands, the folder conversion and the benchmarks
// read and write through here.
//
// The input is mapped into memory and its pages are given back as the reader
// passes them. The rows take one of three ways to the output:
//  - streamed: formats whose rows are written independently of each other
//    (everything but OV2) get the rows a batch at a time while reading goes
//    on, and a second thread writes each batch;
//  - as OV2 records: an OV2 file made from any other format gets its records
//    made as the rows are read, and they are the only copy kept;
//  - kept: OV2 from OV2 keeps every row, then writes them.
// The output is written atomically (base::write_file_atomic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "base/file_ui.h"
#include "base/string_ids.h"
#include "formats/codec.h"

namespace orv::formats {

// How convert_file() took the rows from the reader to the writer.
enum class Strategy { Stream, Ov2Records, KeepAll };

struct ConvertResult {
    Status message;            // done, or the message of what went wrong
    bool input_error = false;  // the message concerns the input (else the output)
    bool written = false;      // the output was written
    Strategy strategy = Strategy::KeepAll;
    std::uint64_t rows_read = 0;
    std::uint64_t rows_written = 0;
    std::uint64_t left_out = 0;  // rows the output format cannot carry
    std::uint64_t replaced = 0;  // rows written with characters replaced
    std::uint64_t nameless = 0;  // input rows skipped for want of a name
};

struct ConvertOptions {
    FormatOptions format;
    // Shows the progress of reading a long input (8 MiB or more) on the
    // FileUi; streamed conversions show none.
    bool show_progress = false;
    // An input without rows writes no output (written stays false). The rows
    // are then always read in full before the output is opened: nothing is
    // streamed.
    bool skip_empty = false;
    // Called once the output is complete and on disk, before the memory that
    // the conversion holds (the rows, the mapped input) is freed.
    std::function<void(const ConvertResult&)> when_written;
    // Called on a reading thread with how far the input is read, every so
    // often (tests change the input file at a chosen point).
    std::function<void(std::uint64_t)> while_reading;
    // Streaming: rows handed to the writer per batch, and whether a second
    // thread writes them (false: the reading thread writes each full batch
    // itself, as it does when no thread can be had).
    std::size_t batch_rows = 32768;
    bool writer_thread = true;
};

// Converts `in`, read as in_format, into `out`, written as out_format.
ConvertResult convert_file(const std::filesystem::path& in, Format in_format,
                           const std::filesystem::path& out, Format out_format,
                           const ConvertOptions& options, base::FileUi& ui);

// A sink for the rows of one file read without a document: Sink's own (no
// undo log, no view), with the progress of a long read shown on a FileUi
// (when one is given) and the input's pages given back as they are passed.
template <class Sink>
class FileReadSink : public Sink {
  public:
    template <class... Args>
    explicit FileReadSink(base::FileUi* ui, Args&&... args)
        : Sink(std::forward<Args>(args)...), ui_(ui) {}
    void progress(std::uint64_t done, std::uint64_t total) override {
        if (release) release(done);
        // Only long reads show a bar.
        if (ui_ && total >= (8u << 20)) {
            const int p = static_cast<int>(done * 100 / total);
            if (p != last_) ui_->progress(str::kProgressReading, last_ = p);
        }
    }
    std::function<void(std::uint64_t)> release;  // set while a file is read

  private:
    base::FileUi* ui_;
    int last_ = -1;
};

// Every row of a file, kept as it comes.
using FileRows = FileReadSink<KeepAllSink>;

// What a read found besides its rows.
struct ReadOutcome {
    Format format;              // the format the reader settled on (encoding, phonebook)
    std::uint64_t nameless = 0;  // rows skipped for want of a name
};

// Reads the file at `path` as `format` into `rows` (Open mode, the document
// state in `state`); `outcome`, when given, receives what the read found.
// Returns done or the message of what went wrong.
Status read_file(const std::filesystem::path& path, Format format, const FormatOptions& options,
                 DocumentFormatState& state, FileRows& rows, ReadOutcome* outcome = nullptr);

}  // namespace orv::formats
