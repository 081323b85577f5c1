// The map page application: the table's POIs as draggable markers on a
// Leaflet map, an info window per marker whose links are the page actions,
// a context menu, a place search over the configured geocoder, and the two
// functions the host calls: PutGoogleMaps (what changed in the table) and
// GetGoogleMaps (what the user did on the map, one message per call).
//
// The generated page sets the page variables (e_b..., e_sz..., see
// src/map/map_page.cpp) and e_aPoi, the markers as data: five entries per
// marker, name, longitude, latitude, phone, memo. orvane-markers.js keeps
// them and draws them.
//
// Markers are numbered from 1 in the order of the data (new ones after
// them); the number stays with the marker when others are removed.
//
// Every text that comes from a POI or a search result goes into the page as
// a text node (textContent, title attributes), never as markup.

'use strict';

// ---- page texts in the page's language ----
var g_oTexts = {
    en: {
        add: 'Add', insert: 'Insert', remove: 'Remove', update: 'Update', undo: 'Undo',
        del: 'Delete', close: 'Close', name: 'Name', lng: 'Longitude', lat: 'Latitude',
        tel: 'Phone', memo: 'Memo', speed: 'Speed limit', camera: 'Camera', moved: 'Moved',
        newLng: 'New longitude', newLat: 'New latitude', newMemo: 'New memo',
        zoomIn: 'Zoom in', zoomOut: 'Zoom out', centre: 'Centre here', showAll: 'Show all markers',
        updateAll: 'Update all markers', restoreAll: 'Restore all markers',
        myLoc: 'Go to my location', search: 'Search', searchHint: 'Place, address',
        nothing: 'Nothing found', searchFailed: 'The search service cannot be reached',
        noMap: 'The map cannot be shown: its script did not load.', edit: 'Edit'
    },
    'zh-TW': {
        add: '新增', insert: '插入', remove: '移除', update: '更新', undo: '復原',
        del: '刪除', close: '關閉', name: '名稱', lng: '經度', lat: '緯度',
        tel: '電話', memo: '備註', speed: '速限', camera: '照相', moved: '移動距離',
        newLng: '新經度', newLat: '新緯度', newMemo: '新備註',
        zoomIn: '放大', zoomOut: '縮小', centre: '置中', showAll: '顯示全部標記',
        updateAll: '更新全部標記', restoreAll: '復原全部標記',
        myLoc: '移到我的位置', search: '搜尋', searchHint: '地點、地址',
        nothing: '找不到符合的地點', searchFailed: '無法連線到搜尋服務',
        noMap: '無法顯示地圖：地圖的程式沒有載入。', edit: '編輯'
    },
    'zh-CN': {
        add: '新增', insert: '插入', remove: '移除', update: '更新', undo: '复原',
        del: '删除', close: '关闭', name: '名称', lng: '经度', lat: '纬度',
        tel: '电话', memo: '备注', speed: '限速', camera: '照相', moved: '移动距离',
        newLng: '新经度', newLat: '新纬度', newMemo: '新备注',
        zoomIn: '放大', zoomOut: '缩小', centre: '置中', showAll: '显示全部标记',
        updateAll: '更新全部标记', restoreAll: '复原全部标记',
        myLoc: '移到我的位置', search: '搜索', searchHint: '地点、地址',
        nothing: '找不到符合的地点', searchFailed: '无法连接到搜索服务',
        noMap: '无法显示地图：地图的程序没有载入。', edit: '编辑'
    }
};
var T = g_oTexts[typeof e_szGoogleLang === 'string' ? e_szGoogleLang : 'en'] || g_oTexts.en;

// ---- page state ----
var g_aQueue = [];    // pending messages, oldest first
var g_bReady = false; // the title has been queued
var g_bDrawn = false; // the first paint with every marker and cluster is done
var g_map = null;
var g_iOpen = 0;      // the marker whose info window is open (0: none)
var g_popup = null;
var g_scale = null;
var g_pointer = null; // the coordinates under the pointer
var g_ctx = null;     // the context menu element
var g_aFound = [];    // search results: {title, address, lat, lng}
var g_foundLayer = null;
var g_iClickTimer = 0;
var g_bPopupWasOpen = false; // an info window was open when the map was clicked

function str(v) { return (v === undefined || v === null) ? '' : String(v); }

// toFixed(5) with "-0.00000" counted as "0.00000".
function fix5(x) {
    var s = Number(x).toFixed(5);
    return s === '-0.00000' ? '0.00000' : s;
}

function queue(code, fields) {
    var s = '<\t' + code;
    if (fields) { for (var i = 0; i < fields.length; ++i) s += '\t' + str(fields[i]); }
    g_aQueue.push(s);
}

// The five fields of marker i as the table holds them.
function fieldsOf(i) { return [mkName(i), fix5(mkLng0(i)), fix5(mkLat0(i)), mkTel(i), mkMemo(i)]; }

// ---- coordinates and distances in the table's notation ----
function pad2(n) { return n < 10 ? '0' + n : String(n); }

function coordText(deg, axis) { // axis 1 longitude, 2 latitude
    var units = Math.round(Math.abs(deg) * 100000);
    var negative = deg < 0 && units !== 0;
    var head = '';
    if (e_bCompassDir) {
        head = (axis === 1 ? (negative ? 'W' : 'E') : (negative ? 'S' : 'N')) + ' ';
    } else if (negative) {
        head = '-';
    }
    if (!e_bDmsFormat) {
        var frac = String(units % 100000);
        while (frac.length < 5) frac = '0' + frac;
        return head + Math.floor(units / 100000) + '.' + frac;
    }
    var c = units / 100000 + 1.388888888888889e-6;
    var d = Math.floor(c);
    var mf = (c - d) * 60;
    var m = Math.floor(mf);
    var sf = (mf - m) * 60;
    var s = Math.floor(sf);
    var h = Math.floor((sf - s) * 100);
    return head + d + '\u00b0 ' + pad2(m) + '\' ' + pad2(s) + '.' + pad2(h) + '"';
}

function pairText(lat, lng) {
    var a = coordText(lng, 1), b = coordText(lat, 2);
    return e_bLngFirst ? a + ', ' + b : b + ', ' + a;
}

function metres(a, b) {
    var r = Math.PI / 180;
    var dLat = (b.lat - a.lat) * r, dLng = (b.lng - a.lng) * r;
    var h = Math.sin(dLat / 2) * Math.sin(dLat / 2) +
        Math.cos(a.lat * r) * Math.cos(b.lat * r) * Math.sin(dLng / 2) * Math.sin(dLng / 2);
    return Math.round(6371000 * 2 * Math.atan2(Math.sqrt(h), Math.sqrt(1 - h)));
}

function distanceText(m) {
    if (e_bMetricUnit) return m < 1000 ? m + ' m' : (m / 1000).toFixed(1) + ' km';
    return m <= 160 ? Math.floor(m * 3.28084) + ' ft' : (m / 1609.344).toFixed(1) + ' mi';
}

// ---- the info window ----
function el(tag, cls, text) {
    var n = document.createElement(tag);
    if (cls) n.className = cls;
    if (text !== undefined) n.textContent = text;
    return n;
}

function link(action, args, text) {
    var a = el('a', 'orv-link', text);
    a.href = 'javascript:' + action + '(' + args + ')';
    return a;
}

function infoRow(table, label, value, i, column, cls) {
    var tr = el('tr');
    tr.appendChild(el('th', '', label));
    var td = el('td', cls);
    if (column >= 0) {
        var a = link('OnEdit', i + ',' + column, value);
        a.title = T.edit;
        td.appendChild(a);
    } else {
        td.textContent = value;
    }
    tr.appendChild(td);
    table.appendChild(tr);
}

function buildInfo(i) {
    var box = el('div', 'InfoWnd');
    box.id = 'InfoWnd';
    var table = el('table');
    var isNew = mkIsNew(i);
    // A new marker is not in the table yet: its fields cannot be edited there.
    var col = function (c) { return isNew ? -1 : c; };
    var lng0 = isNew ? g_aLng[i] : mkLng0(i), lat0 = isNew ? g_aLat[i] : mkLat0(i);
    infoRow(table, T.name, mkName(i), i, col(0));
    var lngRow = [T.lng, coordText(lng0, 1), col(1)];
    var latRow = [T.lat, coordText(lat0, 2), col(2)];
    var first = e_bLngFirst ? lngRow : latRow, second = e_bLngFirst ? latRow : lngRow;
    infoRow(table, first[0], first[1], i, first[2], 'orv-coord');
    infoRow(table, second[0], second[1], i, second[2], 'orv-coord');
    infoRow(table, e_bSafetyCamera ? T.speed : T.tel, mkTel(i), i, col(3));
    if (!e_bRichPoiFile) infoRow(table, e_bSafetyCamera ? T.camera : T.memo, mkMemo(i), i, col(4));
    var moved = !isNew && mkMoved(i);
    if (moved) {
        var p = mkPos(i);
        infoRow(table, T.moved, distanceText(metres({ lat: lat0, lng: lng0 }, p)), i, -1);
        var nl = [T.newLng, coordText(p.lng, 1)], nt = [T.newLat, coordText(p.lat, 2)];
        var f = e_bLngFirst ? nl : nt, s = e_bLngFirst ? nt : nl;
        infoRow(table, f[0], f[1], i, -1, 'orv-coord');
        infoRow(table, s[0], s[1], i, -1, 'orv-coord');
        var nm = takeOverMemo(i);
        if (!e_bRichPoiFile && nm !== mkMemo(i)) infoRow(table, T.newMemo, nm, i, -1);
    }
    box.appendChild(table);
    var links = el('div', 'orv-links');
    var add = function (action, text, noIndex) {
        links.appendChild(link(action, noIndex ? '' : String(i), text));
        links.appendChild(document.createTextNode(' '));
    };
    if (isNew) {
        add('OnAdd', T.add); add('OnInsert', T.insert); add('OnRemove', T.remove);
    } else if (moved) {
        add('OnUpdate', T.update); add('OnUndo', T.undo); add('OnDelete', T.del);
    } else {
        add('OnDelete', T.del); add('OnRemove', T.remove);
    }
    add('OnClose', T.close, true);
    box.appendChild(links);
    return box;
}

// Shows marker i with its info window: pans to it, or zooms in when it is
// inside a cluster.
function openInfo(i) {
    if (!mkLive(i)) return;
    var p = mkPos(i);
    var z = g_map.getZoom();
    if (mkAlone(i, z)) {
        g_map.panTo(p);
    } else {
        g_map.setView(p, kNoClusterZoom);
    }
    g_iOpen = i;
    if (!g_popup) {
        g_popup = L.popup({ minWidth: 220, maxWidth: 420, autoPanPadding: [20, 20], offset: [0, -30] });
    }
    g_popup.setLatLng(p).setContent(buildInfo(i));
    if (!g_map.hasLayer(g_popup)) g_popup.openOn(g_map);
}

function closeInfo() {
    g_iOpen = 0;
    if (g_popup && g_map && g_map.hasLayer(g_popup)) g_map.closePopup(g_popup);
}

function refreshInfo() {
    if (g_iOpen && mkLive(g_iOpen) && g_popup && g_map.hasLayer(g_popup)) {
        g_popup.setLatLng(mkPos(g_iOpen)).setContent(buildInfo(g_iOpen));
    } else if (g_iOpen && !mkLive(g_iOpen)) {
        closeInfo();
    }
}

// ---- the memo of a moved marker ----
function takeOverMemo(i) {
    if (e_bRichPoiFile || !e_bUpdateMemo) return mkMemo(i);
    var found = g_oNewMemo[i];
    if (found && found.at === fix5(g_aLng[i]) + ',' + fix5(g_aLat[i])) return found.memo;
    return mkMemo(i);
}

function onDragEnd(i) {
    if (!mkLive(i)) return;
    if (!mkIsNew(i) && e_bUpdateMemo && !e_bRichPoiFile && mkMoved(i)) lookUpAddress(i);
    if (g_iOpen === i) refreshInfo();
}

// ---- page actions (the links of the info window) ----
function takeOver(i) {
    var memo = takeOverMemo(i);
    queue(2, fieldsOf(i).concat([fix5(g_aLng[i]), fix5(g_aLat[i]), memo]));
    mkSetFields(i, g_aLng[i], g_aLat[i], memo);
    delete g_oNewMemo[i];
}

function addNew(i, code) {
    i = Number(i);
    if (!mkLive(i) || !mkIsNew(i)) return;
    mkSetFields(i, g_aLng[i], g_aLat[i], mkMemo(i));
    g_aSt[i] = 1;
    queue(code, fieldsOf(i));
    closeInfo();
    mkRedraw();
}

function OnAdd(i) { addNew(i, 0); }
function OnInsert(i) { addNew(i, 1); }
function OnRemove(i) { mkRemove(Number(i)); refreshInfo(); }
function OnClose() { closeInfo(); }

function OnUpdate(i) {
    i = Number(i);
    if (!mkLive(i) || mkIsNew(i) || !mkMoved(i)) return;
    takeOver(i);
    refreshInfo();
}

function OnUndo(i) {
    i = Number(i);
    if (!mkLive(i) || mkIsNew(i)) return;
    mkPlace(i, mkLat0(i), mkLng0(i));
    delete g_oNewMemo[i];
    mkRedraw();
    refreshInfo();
}

function OnDelete(i) {
    i = Number(i);
    if (!mkLive(i) || mkIsNew(i)) return;
    queue(4, fieldsOf(i));
    mkRemove(i);
    refreshInfo();
}

function OnEdit(i, column) {
    i = Number(i);
    if (!mkLive(i) || mkIsNew(i)) return;
    queue(5, fieldsOf(i).concat([String(column)]));
}

function onMarkerClick(i) {
    if (!mkLive(i)) return;
    if (!mkIsNew(i)) queue(3, fieldsOf(i));
    openInfo(i);
}

// A new marker where the map was clicked; its slot.
function newMarkerAt(latlng) {
    var now = new Date();
    var h = now.getHours();
    var name, tel = '', memo = '';
    if (e_bSafetyCamera) {
        name = e_szSpeedCamera; tel = '60'; memo = e_szFixedCamera;
    } else {
        name = e_szNewPoi + ' ' + (now.getMonth() + 1) + '/' + now.getDate() + ' ' +
            (h < 12 ? 'AM' : 'PM') + ' ' + (h % 12 === 0 ? 12 : h % 12) + ':' +
            pad2(now.getMinutes()) + ':' + pad2(now.getSeconds());
    }
    var i = mkAdd(name, latlng.lng, latlng.lat, tel, memo, true);
    openInfo(i);
    return i;
}

// ---- whole-map actions (the context menu) ----
function showAll() {
    var b = mkBounds();
    if (b) g_map.fitBounds(b, { padding: [30, 30], maxZoom: 16 });
}

function restoreAll() {
    for (var i = 1; i < g_nMk; ++i) {
        if (g_aSt[i] === 1 && mkMoved(i)) {
            mkPlace(i, mkLat0(i), mkLng0(i));
            delete g_oNewMemo[i];
        }
    }
    mkRedraw();
    refreshInfo();
    queue(3);
}

function hideMenu() { if (g_ctx) g_ctx.style.display = 'none'; }

function showMenu(e) {
    if (!g_ctx) {
        g_ctx = el('div', 'orv-menu');
        L.DomEvent.disableClickPropagation(g_ctx);
        g_map.getContainer().appendChild(g_ctx);
    }
    while (g_ctx.firstChild) g_ctx.removeChild(g_ctx.firstChild);
    var at = e.latlng;
    var item = function (text, run) {
        var d = el('div', 'orv-menu-item', text);
        d.addEventListener('click', function () { hideMenu(); run(); });
        g_ctx.appendChild(d);
    };
    item(T.zoomIn, function () { g_map.zoomIn(); });
    item(T.zoomOut, function () { g_map.zoomOut(); });
    item(T.centre, function () { g_map.panTo(at); });
    g_ctx.appendChild(el('div', 'orv-menu-sep'));
    item(T.showAll, showAll);
    item(T.updateAll, function () { queue(2); });
    item(T.restoreAll, restoreAll);
    if (navigator.geolocation) {
        g_ctx.appendChild(el('div', 'orv-menu-sep'));
        item(T.myLoc, function () { g_map.locate({ setView: true, maxZoom: 16 }); });
    }
    g_ctx.style.display = 'block';
    var size = g_map.getSize();
    var x = Math.min(e.containerPoint.x, size.x - g_ctx.offsetWidth - 4);
    var y = Math.min(e.containerPoint.y, size.y - g_ctx.offsetHeight - 4);
    g_ctx.style.left = Math.max(0, x) + 'px';
    g_ctx.style.top = Math.max(0, y) + 'px';
}

// ---- the geocoder: search and reverse look-up ----
function geocoderUrl(path) {
    var base = str(e_szGeocoderBase).replace(/\/+$/, '');
    return base + path;
}

function googleKey() {
    return e_szGeocoderKey ? '&key=' + encodeURIComponent(e_szGeocoderKey) : '';
}

// Results as {title, address, lat, lng}, or null when the service failed.
function parseResults(text) {
    var out = [];
    if (e_iGeocoder === 1) {
        var doc = new DOMParser().parseFromString(text, 'application/xml');
        var rs = doc.getElementsByTagName('result');
        for (var i = 0; i < rs.length; ++i) {
            var addr = rs[i].getElementsByTagName('formatted_address')[0];
            var loc = rs[i].getElementsByTagName('location')[0];
            if (!addr || !loc) continue;
            var a = addr.textContent;
            out.push({ title: a.split(',')[0], address: a,
                       lat: parseFloat(loc.getElementsByTagName('lat')[0].textContent),
                       lng: parseFloat(loc.getElementsByTagName('lng')[0].textContent) });
        }
        return out;
    }
    var list = JSON.parse(text);
    if (!Array.isArray(list)) list = [list];
    for (var k = 0; k < list.length; ++k) {
        var r = list[k];
        if (!r || r.lat === undefined || r.lon === undefined) continue;
        var d = str(r.display_name);
        out.push({ title: str(r.name) || d.split(',')[0], address: d,
                   lat: parseFloat(r.lat), lng: parseFloat(r.lon) });
    }
    return out;
}

function fetchText(url) {
    return fetch(url).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
    });
}

function search(q) {
    q = str(q).trim();
    if (!q) return Promise.resolve([]);
    var url = e_iGeocoder === 1
        ? geocoderUrl('/maps/api/geocode/xml?address=' + encodeURIComponent(q) + '&language=' +
                      encodeURIComponent(e_szGoogleLang) + googleKey())
        : geocoderUrl('/search?format=jsonv2&q=' + encodeURIComponent(q) + '&accept-language=' +
                      encodeURIComponent(e_szGoogleLang));
    return fetchText(url).then(parseResults).then(function (found) {
        showResults(found);
        return found;
    }, function () {
        showResults(null);
        return null;
    });
}

function lookUpAddress(i) {
    var p = mkPos(i);
    var at = fix5(p.lng) + ',' + fix5(p.lat);
    var url = e_iGeocoder === 1
        ? geocoderUrl('/maps/api/geocode/xml?latlng=' + fix5(p.lat) + ',' + fix5(p.lng) +
                      '&language=' + encodeURIComponent(e_szGoogleLang) + googleKey())
        : geocoderUrl('/reverse?format=jsonv2&lat=' + fix5(p.lat) + '&lon=' + fix5(p.lng) +
                      '&accept-language=' + encodeURIComponent(e_szGoogleLang));
    return fetchText(url).then(parseResults).then(function (found) {
        if (found && found.length && found[0].address) {
            g_oNewMemo[i] = { memo: found[0].address, at: at };
            if (g_iOpen === i) refreshInfo();
        }
    }, function () { /* no address: the memo is kept */ });
}

function resultTitle(r) { return r.title.replace(/[>|]/g, ''); }

function showResults(found) {
    var box = document.getElementById('orv-results');
    while (box.firstChild) box.removeChild(box.firstChild);
    g_foundLayer.clearLayers();
    g_aFound = found || [];
    if (!found || !found.length) {
        box.appendChild(el('div', 'orv-note', found ? T.nothing : T.searchFailed));
        box.style.display = 'block';
        return;
    }
    for (var k = 0; k < found.length; ++k) {
        var r = found[k];
        var item = el('div', 'orv-result');
        var t = el('div', 'orv-result-title', resultTitle(r));
        t.title = r.address;
        (function (r) {
            t.addEventListener('click', function () { g_map.setView([r.lat, r.lng], 16); });
        })(r);
        item.appendChild(t);
        item.appendChild(el('div', 'orv-result-address', r.address));
        item.appendChild(link('OnLsAdd', String(k), T.add));
        item.appendChild(document.createTextNode(' '));
        item.appendChild(link('OnLsInsert', String(k), T.insert));
        box.appendChild(item);
        L.circleMarker([r.lat, r.lng], { radius: 7, color: '#c0392b' }).addTo(g_foundLayer);
    }
    box.style.display = 'block';
    g_map.setView([found[0].lat, found[0].lng], Math.max(g_map.getZoom(), 14));
}

function lsAdd(k, code) {
    var r = g_aFound[Number(k)];
    if (!r) return;
    var memo = e_bRichPoiFile ? '' : r.address;
    var i = mkAdd(resultTitle(r), r.lng, r.lat, '', memo, false);
    queue(code, fieldsOf(i));
}
function OnLsAdd(k) { lsAdd(k, 0); }
function OnLsInsert(k) { lsAdd(k, 1); }

// ---- controls: search box, pointer coordinates, scale ----
function addControls() {
    var Search = L.Control.extend({
        options: { position: 'topright' },
        onAdd: function () {
            var box = el('div', 'orv-search');
            var input = el('input');
            input.type = 'search';
            input.id = 'orv-search-text';
            input.placeholder = T.searchHint;
            var button = el('button', '', T.search);
            var results = el('div', 'orv-results');
            results.id = 'orv-results';
            var go = function () { search(input.value); };
            input.addEventListener('keydown', function (ev) { if (ev.key === 'Enter') go(); });
            button.addEventListener('click', go);
            box.appendChild(input);
            box.appendChild(button);
            box.appendChild(results);
            L.DomEvent.disableClickPropagation(box);
            L.DomEvent.disableScrollPropagation(box);
            return box;
        }
    });
    new Search().addTo(g_map);
    var Pointer = L.Control.extend({
        options: { position: 'bottomleft' },
        onAdd: function () { g_pointer = el('div', 'orv-pointer'); return g_pointer; }
    });
    new Pointer().addTo(g_map);
    g_map.on('mousemove', function (ev) {
        g_pointer.textContent = pairText(ev.latlng.lat, ev.latlng.lng);
    });
    setScale();
}

function setScale() {
    if (g_scale) g_map.removeControl(g_scale);
    g_scale = L.control.scale({ metric: !!e_bMetricUnit, imperial: !e_bMetricUnit });
    g_scale.addTo(g_map);
}

// ---- the view kept between pages (the cookie option) ----
var kViewKey = 'orvane-map-view';
var kViewDays = 14;

function savedView() {
    if (!e_bUseCookie) return null;
    try {
        var v = JSON.parse(window.localStorage.getItem(kViewKey) || 'null');
        if (v && Date.now() - v.t < kViewDays * 86400000) return v;
    } catch (ex) { /* no storage: no saved view */ }
    return null;
}

function saveView() {
    if (!e_bUseCookie) return;
    try {
        var c = g_map.getCenter();
        window.localStorage.setItem(kViewKey, JSON.stringify({ lat: c.lat, lng: c.lng,
                                                               z: g_map.getZoom(), t: Date.now() }));
    } catch (ex) { /* no storage */ }
}

// ---- the bridge ----
function PutGoogleMaps(iPutCmd, szName, szLng, szLat, szTel, szMemo) {
    var cmd = Number(iPutCmd) | 0;
    if (!g_map) return 0;
    switch (cmd) {
        case 0: {
            var lng = str(szLng), lat = str(szLat);
            if (!lng || !lat) { closeInfo(); return 0; }
            var i = mkFind(str(szName), lng, lat, str(szTel), str(szMemo));
            if (!i) i = mkAdd(str(szName), parseFloat(lng), parseFloat(lat), str(szTel), str(szMemo), false);
            openInfo(i);
            return 0;
        }
        case 1: {
            var j = mkFind(str(szName), str(szLng), str(szLat), str(szTel), str(szMemo));
            if (j) mkRemove(j);
            refreshInfo();
            return 0;
        }
        case 3: case 4: e_bLngFirst = cmd === 3; break;
        case 5: case 6: e_bDmsFormat = cmd === 5; break;
        case 7: case 8: e_bCompassDir = cmd === 7; break;
        case 9: case 10: e_bMetricUnit = cmd === 9; setScale(); break;
        case 11: case 12: e_bUseCookie = cmd === 11; saveView(); return 0;
        case 13: case 14: e_bUpdateMemo = cmd === 13; return 0;
        case 15: case 16: e_bFlashRoute = cmd === 15; return 0;
        default:
            if (cmd >= 17) {
                for (var k = cmd - 17 + 1; k < g_nMk; ++k) {
                    if (g_aSt[k] === 1 && mkMoved(k)) { takeOver(k); return k; }
                }
            }
            return 0;
    }
    refreshInfo();
    return 0;
}

function GetGoogleMaps() {
    return g_aQueue.length ? g_aQueue.shift() : '';
}

// ---- test hooks (the window tests and the benchmark drive the page here) ----
// Markers are counted in index order, leaving out removed ones: marker i is
// the i-th entry of markers().
function liveIndex(i) {
    var n = Number(i);
    for (var k = 1; k < g_nMk; ++k) {
        if (g_aSt[k] !== 0 && n-- === 0) return k;
    }
    return 0;
}

var OrvaneTest = {
    markers: function () {
        var out = [];
        for (var k = 1; k < g_nMk; ++k) {
            if (g_aSt[k] === 0) continue;
            out.push([mkName(k), fix5(g_aLng[k]), fix5(g_aLat[k]), mkTel(k), mkMemo(k)]);
        }
        return out;
    },
    drawn: function () { return g_bDrawn; },
    ready: function () { return g_bReady; },
    drag: function (i, lat, lng) {
        var k = liveIndex(i);
        if (!k) return false;
        mkPlace(k, Number(lat), Number(lng));
        onDragEnd(k);
        mkRedraw();
        return true;
    },
    act: function (name, i) {
        var f = window[name];
        if (typeof f !== 'function' || !/^On[A-Za-z]+$/.test(name)) return false;
        f(name === 'OnLsAdd' || name === 'OnLsInsert' ? i : liveIndex(i));
        return true;
    },
    click: function (i) { var k = liveIndex(i); if (k) onMarkerClick(k); return !!k; },
    addAt: function (lat, lng) {
        var k = newMarkerAt(L.latLng(lat, lng));
        var n = 0;
        for (var j = 1; j < k; ++j) if (g_aSt[j] !== 0) ++n;
        return n;
    },
    infoText: function () {
        var box = document.getElementById('InfoWnd');
        return g_iOpen && box ? box.textContent : '';
    },
    // An edit of a field in marker i's info window: the table edits the
    // cell, so the page asks for it with the column digit.
    edit: function (i, column) { var k = liveIndex(i); if (k) OnEdit(k, column); return !!k; },
    search: function (q) { return search(q); },
    pending: function () { return g_aQueue.slice(); }
};

// ---- start ----
function whenDrawn() {
    var done = function () { g_bDrawn = true; };
    if (document.visibilityState === 'hidden' || !window.requestAnimationFrame) {
        setTimeout(done, 0);
    } else {
        requestAnimationFrame(function () { requestAnimationFrame(done); });
    }
}

function onAllMarkersIn() {
    g_aQueue.unshift(e_szTitle);
    g_bReady = true;
    whenDrawn();
}

function firstView() {
    var v = savedView();
    if (v) { g_map.setView([v.lat, v.lng], v.z); return; }
    var b = mkBounds();
    if (!b) { g_map.setView([e_aFirstView[0], e_aFirstView[1]], e_aFirstView[2]); return; }
    g_map.fitBounds(b, { padding: [30, 30], maxZoom: 16 });
}

function loadMarkers() {
    var a = (typeof e_aPoi !== 'undefined' && Array.isArray(e_aPoi)) ? e_aPoi : [];
    if (typeof e_aPoi !== 'undefined') e_aPoi = null;
    mkLoad(a);
    firstView();
    mkDraw();
    onAllMarkersIn();
}

function noMap() {
    var d = document.getElementById('Map');
    if (d) { d.className = 'orv-nomap'; d.textContent = T.noMap; }
    g_aQueue.push(e_szTerminate);
}

function OnLoad() {
    if (typeof L === 'undefined' || typeof mkLoad !== 'function') { noMap(); return; }
    mkDefine();
    g_map = L.map('Map', { preferCanvas: true, zoomControl: true, worldCopyJump: true,
                         minZoom: 1, maxZoom: 19 });
    g_map.attributionControl.setPrefix('Leaflet');
    if (e_szTileUrl) {
        L.tileLayer(e_szTileUrl, { attribution: e_szTileAttribution, maxZoom: 19 }).addTo(g_map);
    }
    // A web link on the page (the tiles' attribution) must not take the
    // pane away from the map: it asks for a window of its own instead,
    // which the host may open in the user's browser.
    g_map.getContainer().addEventListener('click', function (ev) {
        var a = ev.target && ev.target.closest ? ev.target.closest('a[href]') : null;
        if (!a || !/^https?:/i.test(a.getAttribute('href'))) return;
        ev.preventDefault();
        window.open(a.href, '_blank');
    }, true);
    g_mkLayer = L.layerGroup().addTo(g_map);
    g_foundLayer = L.layerGroup().addTo(g_map);
    addControls();
    g_map.on('popupclose', function (ev) { if (ev.popup === g_popup) g_iOpen = 0; });
    g_map.on('contextmenu', showMenu);
    g_map.on('movestart', hideMenu);
    g_map.on('moveend', function () { saveView(); mkRedraw(); });
    // A click on the map makes a new marker, unless it only closes the
    // context menu or an info window.
    g_map.on('preclick', function () { g_bPopupWasOpen = !!g_popup && g_map.hasLayer(g_popup); });
    g_map.on('click', function (ev) {
        if (g_ctx && g_ctx.style.display === 'block') { hideMenu(); return; }
        if (g_bPopupWasOpen) return;
        clearTimeout(g_iClickTimer);
        g_iClickTimer = setTimeout(function () { newMarkerAt(ev.latlng); }, 300);
    });
    g_map.on('dblclick', function () { clearTimeout(g_iClickTimer); });
    loadMarkers();
}

if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', OnLoad);
} else {
    OnLoad();
}
