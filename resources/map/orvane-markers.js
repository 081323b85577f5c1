// The map page's markers: the store of every marker's fields and position,
// and the layer that draws them.
//
// A page may carry a million POIs, far more than the browser can hold as
// Leaflet markers. So the fields live in flat arrays, and the layer draws
// only what the view shows: after every move or zoom it sorts the markers in
// view into square cells of kCellPx pixels; a cell holding one marker shows
// it as a real (draggable) Leaflet marker, a cell holding more shows a
// cluster with the count (markercluster's look), which zooms in on a click.
// From zoom kNoClusterZoom on, every marker in view is shown as itself.
// One pass over the positions per redraw: a few milliseconds for a million.

'use strict';

var kCellPx = 80;
var kNoClusterZoom = 17;
var kMaxSingles = 4000; // most single markers drawn at once (dense views at high zoom)

// Slots: index 0 is reserved, markers are 1..g_nMk-1.
var g_nMk = 1;
var g_aFld = [];          // five values per slot from slot 1: name, lng, lat, tel, memo (the table's values)
var g_aLat = [0], g_aLng = [0]; // current position (a dragged marker differs from its fields)
var g_aX = [0], g_aY = [0];     // current position in world coordinates 0..1 (Web Mercator)
var g_aSt = [0];          // 0 removed, 1 a POI of the table, 2 a new marker (not in the table yet)
var g_oNewMemo = {};      // slot -> {memo, at}: the address found for a moved marker's new place

var g_mkLayer = null;     // the drawn markers and clusters
var g_oShown = new Map(); // slot -> its Leaflet marker, for the single markers drawn now
var g_aClusters = [];     // the cluster markers drawn now
var g_iDragging = 0;      // the slot being dragged (redraws wait for the drag's end)
var OrvMarker = null;
var g_newIcon = null;

function mkF(i) { return 5 * (i - 1); }
function mkName(i) { return g_aFld[mkF(i)]; }
function mkTel(i) { return g_aFld[mkF(i) + 3]; }
function mkMemo(i) { return g_aFld[mkF(i) + 4]; }
function mkLng0(i) { return g_aFld[mkF(i) + 1]; }
function mkLat0(i) { return g_aFld[mkF(i) + 2]; }
function mkLive(i) { return i > 0 && i < g_nMk && g_aSt[i] !== 0; }
function mkIsNew(i) { return g_aSt[i] === 2; }
function mkPos(i) { return L.latLng(g_aLat[i], g_aLng[i]); }

var kMaxLat = 85.0511287798;
function worldX(lng) { return (lng + 180) / 360; }
function worldY(lat) {
    var s = Math.sin(Math.max(-kMaxLat, Math.min(kMaxLat, lat)) * Math.PI / 180);
    return 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
}

// Sets the current position of slot i.
function mkPlace(i, lat, lng) {
    g_aLat[i] = lat;
    g_aLng[i] = lng;
    g_aX[i] = worldX(lng);
    g_aY[i] = worldY(lat);
}

// Takes the flat data of the page (five values per marker) as the store.
function mkLoad(a) {
    var count = Math.floor(a.length / 5);
    g_aFld = a;
    g_aFld.length = 5 * count;
    g_aLat = new Array(count + 1);
    g_aLng = new Array(count + 1);
    g_aX = new Array(count + 1);
    g_aY = new Array(count + 1);
    g_aSt = new Array(count + 1);
    g_aLat[0] = g_aLng[0] = g_aX[0] = g_aY[0] = 0;
    g_aSt[0] = 0;
    for (var i = 1, k = 0; i <= count; ++i, k += 5) {
        a[k] = str(a[k]);
        a[k + 1] = Number(a[k + 1]);
        a[k + 2] = Number(a[k + 2]);
        a[k + 3] = str(a[k + 3]);
        a[k + 4] = str(a[k + 4]);
        mkPlace(i, a[k + 2], a[k + 1]);
        g_aSt[i] = 1;
    }
    g_nMk = count + 1;
    return count;
}

// A marker more; its slot.
function mkAdd(name, lng, lat, tel, memo, isNew) {
    var i = g_nMk++;
    g_aFld.push(name, lng, lat, tel, memo);
    g_aLat.push(0); g_aLng.push(0); g_aX.push(0); g_aY.push(0);
    g_aSt.push(isNew ? 2 : 1);
    mkPlace(i, lat, lng);
    mkRedraw();
    return i;
}

function mkRemove(i) {
    if (!mkLive(i)) return;
    g_aSt[i] = 0;
    delete g_oNewMemo[i];
    mkRedraw();
}

// The table's values of slot i change (a marker taken over or added).
function mkSetFields(i, lng, lat, memo) {
    var f = mkF(i);
    g_aFld[f + 1] = lng;
    g_aFld[f + 2] = lat;
    g_aFld[f + 4] = memo;
}

// The slot holding exactly these fields (0: none); new markers are not in
// the table and never match.
function mkFind(name, lng, lat, tel, memo) {
    var x = fix5(parseFloat(lng)), y = fix5(parseFloat(lat));
    for (var i = 1, f = 0; i < g_nMk; ++i, f += 5) {
        if (g_aSt[i] === 1 && g_aFld[f] === name && g_aFld[f + 3] === tel && g_aFld[f + 4] === memo &&
            fix5(g_aFld[f + 1]) === x && fix5(g_aFld[f + 2]) === y) return i;
    }
    return 0;
}

function mkMoved(i) {
    return fix5(g_aLng[i]) !== fix5(mkLng0(i)) || fix5(g_aLat[i]) !== fix5(mkLat0(i));
}

// ---- the layer ----
function mkDefine() {
    OrvMarker = L.Marker.extend({
        options: { draggable: true, autoPan: true },
        onAdd: function (map) {
            L.Marker.prototype.onAdd.call(this, map);
            if (this._icon && mkLive(this._oi)) this._icon.title = mkName(this._oi);
        }
    });
    g_newIcon = new L.Icon.Default({ className: 'orv-new' });
}

function mkMakeMarker(i) {
    var m = mkIsNew(i) ? new OrvMarker(mkPos(i), { icon: g_newIcon }) : new OrvMarker(mkPos(i));
    m._oi = i;
    m.on('click', function () { onMarkerClick(m._oi); });
    m.on('dragstart', function () { g_iDragging = m._oi; });
    m.on('dragend', function () {
        var p = m.getLatLng();
        g_iDragging = 0;
        mkPlace(m._oi, p.lat, p.lng);
        onDragEnd(m._oi);
        mkRedraw();
    });
    return m;
}

function mkClusterIcon(n) {
    var size = n < 10 ? 'small' : n < 100 ? 'medium' : 'large';
    // The count is a number: the only text in this markup.
    var text = n < 10000 ? String(n) : Math.round(n / 1000) + 'k';
    return L.divIcon({ html: '<div><span>' + text + '</span></div>', className: 'marker-cluster marker-cluster-' + size,
                       iconSize: L.point(40, 40) });
}

function mkClusterMarker(c, z) {
    var centre = g_map.unproject([c.sx / c.n, c.sy / c.n], z);
    var m = L.marker(centre, { icon: mkClusterIcon(c.n), keyboard: false });
    m.on('click', function () {
        var a = g_map.unproject([c.x0, c.y0], z), b = g_map.unproject([c.x1, c.y1], z);
        if (c.x1 - c.x0 < 1 && c.y1 - c.y0 < 1) {
            g_map.setView(centre, Math.max(z + 2, kNoClusterZoom));
        } else {
            g_map.fitBounds(L.latLngBounds(a, b), { padding: [40, 40] });
        }
    });
    return m;
}

var g_bRedrawQueued = false;

// Redraws soon (once for many changes in one script run).
function mkRedraw() {
    if (!g_map || g_bRedrawQueued) return;
    g_bRedrawQueued = true;
    setTimeout(function () { g_bRedrawQueued = false; mkDraw(); }, 0);
}

// The markers and clusters of the view; see the top of this file.
function mkDraw() {
    if (!g_map || g_iDragging) return;
    var z = g_map.getZoom();
    var scale = 256 * Math.pow(2, z);
    var pb = g_map.getPixelBounds();
    var pad = kCellPx;
    var x0 = pb.min.x - pad, x1 = pb.max.x + pad, y0 = pb.min.y - pad, y1 = pb.max.y + pad;
    var clustering = z < kNoClusterZoom;
    var cells = new Map();
    var singles = [];
    for (var i = 1; i < g_nMk; ++i) {
        if (g_aSt[i] === 0) continue;
        var px = g_aX[i] * scale, py = g_aY[i] * scale;
        if (px < x0 || px > x1 || py < y0 || py > y1) continue;
        if (!clustering) {
            if (singles.length < kMaxSingles) singles.push(i);
            continue;
        }
        var key = Math.floor(px / kCellPx) * 67108864 + Math.floor(py / kCellPx);
        var c = cells.get(key);
        if (c === undefined) {
            cells.set(key, { n: 1, i: i, sx: px, sy: py, x0: px, x1: px, y0: py, y1: py });
            continue;
        }
        ++c.n;
        c.sx += px; c.sy += py;
        if (px < c.x0) c.x0 = px; else if (px > c.x1) c.x1 = px;
        if (py < c.y0) c.y0 = py; else if (py > c.y1) c.y1 = py;
    }
    for (var k = 0; k < g_aClusters.length; ++k) g_mkLayer.removeLayer(g_aClusters[k]);
    g_aClusters = [];
    mkMergeNear(cells).forEach(function (c) {
        if (c.n === 1) {
            singles.push(c.i);
        } else {
            var m = mkClusterMarker(c, z);
            g_aClusters.push(m);
            g_mkLayer.addLayer(m);
        }
    });
    var shown = new Map();
    for (var s = 0; s < singles.length; ++s) {
        var j = singles[s];
        var m = g_oShown.get(j);
        if (m && !m.getLatLng().equals([g_aLat[j], g_aLng[j]])) m.setLatLng(mkPos(j));
        if (m && (mkIsNew(j) !== (m.options.icon === g_newIcon))) {
            g_mkLayer.removeLayer(m);
            m = null;
        }
        if (!m) {
            m = mkMakeMarker(j);
            g_mkLayer.addLayer(m);
        }
        shown.set(j, m);
    }
    g_oShown.forEach(function (m, j) { if (!shown.has(j)) g_mkLayer.removeLayer(m); });
    g_oShown = shown;
}

// The bounds of every marker (null when there is none).
function mkBounds() {
    var s = 90, w = 180, n = -90, e = -180, any = false;
    for (var i = 1; i < g_nMk; ++i) {
        if (g_aSt[i] === 0) continue;
        var lat = g_aLat[i], lng = g_aLng[i];
        if (lat < s) s = lat;
        if (lat > n) n = lat;
        if (lng < w) w = lng;
        if (lng > e) e = lng;
        any = true;
    }
    return any ? L.latLngBounds([s, w], [n, e]) : null;
}

// Cells whose contents lie close together across a cell border would draw
// on top of each other: the fuller cells take in their near neighbours
// (centres closer than kMergePx). A few hundred cells: cheap.
var kMergePx = 50;
function mkMergeNear(cells) {
    var list = Array.from(cells.values());
    list.sort(function (a, b) { return b.n - a.n; });
    var kept = new Map(); // cell of a kept group's centre -> groups
    var out = [];
    var at = function (c) { return [Math.floor(c.sx / c.n / kCellPx), Math.floor(c.sy / c.n / kCellPx)]; };
    for (var k = 0; k < list.length; ++k) {
        var c = list[k];
        var x = c.sx / c.n, y = c.sy / c.n, home = at(c), into = null;
        for (var dx = -1; dx <= 1 && !into; ++dx) {
            for (var dy = -1; dy <= 1 && !into; ++dy) {
                var near = kept.get((home[0] + dx) * 67108864 + home[1] + dy);
                if (!near) continue;
                for (var q = 0; q < near.length; ++q) {
                    var a = near[q];
                    var ax = a.sx / a.n - x, ay = a.sy / a.n - y;
                    if (ax * ax + ay * ay < kMergePx * kMergePx) { into = a; break; }
                }
            }
        }
        if (into) {
            into.n += c.n;
            into.sx += c.sx; into.sy += c.sy;
            into.x0 = Math.min(into.x0, c.x0); into.x1 = Math.max(into.x1, c.x1);
            into.y0 = Math.min(into.y0, c.y0); into.y1 = Math.max(into.y1, c.y1);
            continue;
        }
        var key = home[0] * 67108864 + home[1];
        if (!kept.has(key)) kept.set(key, []);
        kept.get(key).push(c);
        out.push(c);
    }
    return out;
}

// Whether slot i is shown as itself at zoom z: no other marker lies within
// a cell's width of it (closer ones may share its cell or a merged group).
function mkAlone(i, z) {
    if (z >= kNoClusterZoom) return true;
    var scale = 256 * Math.pow(2, z);
    var x = g_aX[i] * scale, y = g_aY[i] * scale;
    for (var j = 1; j < g_nMk; ++j) {
        if (j === i || g_aSt[j] === 0) continue;
        var dx = g_aX[j] * scale - x, dy = g_aY[j] * scale - y;
        if (dx < kCellPx && dx > -kCellPx && dy < kCellPx && dy > -kCellPx) return false;
    }
    return true;
}
