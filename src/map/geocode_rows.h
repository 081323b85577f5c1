// Commands 1027 (look up coordinates) and 1028 (look up addresses) over the
// document: one query per row through a map::Geocoder, on the calling
// thread, with progress text and Esc through a GeocodeUi.
//
// Rows: the selected rows in table order; with none selected, every row
// that needs the query (1027: rows lacking a longitude or a latitude; 1028:
// rows without a memo). The whole command is one undo step; every change
// goes through the document's setters, which tell the map pane before a row
// changes and mark the document modified (unless the row is the pinned
// base point).
//
// 1027 sends the memo cut at its first "(" or "（" and trimmed, and writes the
// longitude and latitude that come back (an empty memo clears them without a
// query). When the service's address is not the memo, the memo becomes
// "<memo> => <address>" unless the memo's characters all occur in the
// address in order and its last one matches the address's last character.
// 1028 sends the coordinates and writes the address without the leading
// country name into the memo (a row without both coordinates loses its memo
// without a query).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "map/geocoder.h"
#include "table/document.h"

namespace orv::map {

// What the commands ask of the window (the tests script it).
class GeocodeUi {
  public:
    virtual ~GeocodeUi() = default;
    // The progress text (string 13127 filled in), shown with a running bar.
    virtual void progress(const std::string& text) = 0;
    // Lets paint and timer events run; true when Esc was pressed, which ends
    // the loop.
    virtual bool esc_pressed() = 0;
    // Called now and then while a request runs: paint and timer events may
    // run (Esc stays pending for the next esc_pressed).
    virtual void busy() {}
    // Waits this long while paint and timer events run.
    virtual void wait(std::chrono::milliseconds time) = 0;
    // The message (a string id without arguments) shown after the loop.
    virtual void message(int string_id) = 0;
};

struct GeocodeRun {
    int rows = 0;         // rows the command would go through (the total shown)
    int handled = 0;      // rows handled, skipped ones included
    int changed = 0;      // rows whose cells changed
    bool stopped = false; // Esc ended the loop
    int message = 0;      // the message shown at the end, 0 for none
};

// The time waited before a query over the limit is asked again.
inline constexpr std::chrono::milliseconds kOverLimitPause{500};

GeocodeRun query_coordinates(table::Document& doc, Geocoder& geocoder, GeocodeUi& ui);
GeocodeRun query_addresses(table::Document& doc, Geocoder& geocoder, GeocodeUi& ui);

// The memo as it is sent by 1027: cut at the first "(" or "（", trimmed.
std::u16string memo_query(std::u16string_view memo);
// Whether 1027 keeps the memo as it is beside this address: the two are
// equal without regard to case, or the memo's characters occur in the
// address in order (each compared as it is and lower-cased) and the last of
// them matches the address's last character.
bool memo_fits_address(std::u16string_view memo, std::u16string_view address);
// The address 1028 writes: unless it starts with "No. ", the text after the
// first "台灣" when text follows it, else the text after the first "Taiwan"
// (any case) when text follows it; trimmed.
std::u16string address_without_country(std::u16string_view address);

}  // namespace orv::map
