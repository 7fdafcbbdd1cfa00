#!/usr/bin/env python3
# -*- coding: utf-8 -*-
"""Тавлора: the hall server.

Serves the page beside this script to every device of the hall, keeps the
tournament as seven collections of JSON documents in one data file, and lets
every device follow every change through a long poll.

    python3 server.py [port] [data-file]

Python 3.8 or newer, standard library only.
"""

import base64
import collections
import gc
import hashlib
import hmac
import json
import os
import re
import secrets
import signal
import socket
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


# ===========================================================================
# Constants and command line
# ===========================================================================

HERE = os.path.dirname(os.path.realpath(__file__))

PORT = 8082
DATA_FILE = os.path.join(HERE, 'turnir-data.json')
SPORT = PORT + 363

COLS = ('meta', 'athletes', 'cats', 'tatami', 'devices', 'grants', 'archive')
# Letters and digits of any script, "_", and . : @ + ~ - ; fullmatch only
# ("$" would let a trailing line break through).
ID_RE = re.compile(r'[\w.:@+~-]{1,200}')
MAX_BODY = 4 * 1024 * 1024
MAX_WRITE = MAX_BODY * 4
MAX_ITEMS = 2000
LOG_KEEP = 5000
WAIT = 20.0

ARCH = os.path.join(HERE, 'arhiv')
ARCH_T = os.path.join(ARCH, 'sorevnovaniya')
ARCH_V = os.path.join(ARCH, 'video')
VIDEO_DAYS = 7
MEDIA = os.path.join(HERE, 'reklama')
CERT = os.path.join(HERE, 'sertifikat')

TLS_ON = False

# A random id of this run of the process: a device that polls with another
# one has followed an earlier run and must take the full store.
BOOT = secrets.token_hex(8)

# /api/admin: the body is small; after PIN_TRIES wrong answers from one peer
# within PIN_WINDOW seconds, further tries are refused without comparing.
MAX_ADMIN_BODY = 4096
PIN_TRIES = 5
PIN_WINDOW = 60.0


def keys_file():
    """Server-only secrets (device key digests, PIN digest), beside the data file."""
    return os.path.splitext(DATA_FILE)[0] + '-klyuchi.json'


def read_command_line(argv):
    """Sets PORT, SPORT and DATA_FILE from the arguments; a bad port ends the process."""
    global PORT, SPORT, DATA_FILE
    if len(argv) > 1:
        try:
            PORT = int(argv[1])
            if not 0 < PORT < 65536 - 363:
                raise ValueError(argv[1])
        except ValueError:
            say('Неверный номер порта: ' + argv[1])
            sys.exit(1)
    if len(argv) > 2:
        DATA_FILE = os.path.abspath(argv[2])
    SPORT = PORT + 363


def say(text=''):
    print(text, flush=True)


def say_error(text, err):
    """A failed file operation: a fixed text, a blank and the system's reason."""
    say(text + ' ' + str(err))


# ===========================================================================
# Addresses
# ===========================================================================

def addresses():
    """The computer's IPv4 addresses in the order offered to users; never cached."""
    main = None
    try:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            # Connecting a datagram socket sends nothing; it only picks the route.
            s.connect(('10.255.255.255', 1))
            main = s.getsockname()[0]
        finally:
            s.close()
    except OSError:
        main = None
    others = []
    try:
        others = socket.gethostbyname_ex(socket.gethostname())[2]
    except (OSError, UnicodeError):
        pass
    return rank_addresses(main, others)


def rank_addresses(main, others):
    found = set(others)
    if main:
        found.add(main)
    found = {a for a in found if a and not a.startswith('127.') and a != '0.0.0.0'}

    def rank(a):
        if a == main:
            return 0
        if a.startswith(('169.254.', '192.168.56.', '172.')):
            return 2
        return 1
    return sorted(found, key=lambda a: (rank(a), a))


# ===========================================================================
# Document store (lock, revision, log, saver)
# ===========================================================================
#
# All documents live in memory as parsed JSON and, beside them, as their
# serialised UTF-8 bytes.  Documents are never changed once stored, so a
# reply or the saver copies a collection's members (shallow) under the lock
# and builds its bytes outside it.  Keeping the bytes means a full-store reply
# of a large tournament is a join of ready pieces rather than a long encoder
# call that would hold the interpreter lock against every writer.  The joined
# pieces of each collection are kept too, until the collection changes: the
# athletes, categories and history of a large tournament change far less
# often than the mats, so a full reply or a save mostly sends ready slices.

def encode(value):
    """A document's bytes; ValueError for NaN/Infinity or unpaired surrogates,
    which no browser could parse back."""
    try:
        return json.dumps(value, ensure_ascii=False, allow_nan=False).encode('utf-8')
    except (UnicodeError, RecursionError) as e:
        raise ValueError(str(e))


def key_bytes(doc_id):
    return json.dumps(doc_id, ensure_ascii=False).encode('utf-8')


def prepare(col, doc_id, vbytes):
    """The two byte forms of a write: the store's member (id and document)
    and the change-list entry.  Built before taking the lock."""
    kb = key_bytes(doc_id)
    return (kb + b': ' + vbytes,
            b''.join((b'{"col": "', col.encode('ascii'), b'", "id": ', kb, b', "val": ', vbytes, b'}')))


# Size of the slices a reply or a save is gathered into: each join or send
# of one is short, so a writer waits for the interpreter between them.
SLICE = 262144


def gather(pieces):
    """The pieces joined into slices of about SLICE bytes; a piece of that size
    or more stays as it is, uncopied."""
    out, batch, size = [], [], 0
    for p in pieces:
        if len(p) >= SLICE:
            if batch:
                out.append(b''.join(batch))
                batch, size = [], 0
            out.append(p)
            continue
        batch.append(p)
        size += len(p)
        if size >= SLICE:
            out.append(b''.join(batch))
            batch, size = [], 0
    if batch:
        out.append(b''.join(batch))
    return out


def collection_pieces(members):
    """One collection as a JSON object ({} around the members), in slices."""
    def parts():
        yield b'{'
        for n, member in enumerate(members):
            if n:
                yield b', '
            yield member
        yield b'}'
    return gather(parts())


def store_pieces(cols):
    """The whole store in the data file's form from each collection's pieces."""
    out = [b'{']
    for n, col in enumerate(COLS):
        out.append((b', "' if n else b'"') + col.encode('ascii') + b'": ')
        out.extend(cols[col])
    out.append(b'}')
    return out


def write_atomic(path, pieces, mode=0o644):
    """Writes the pieces to a temporary file in the target's folder, flushes it
    to the disk and renames it over the target: the target is whole, old or new."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(suffix='.tmp', dir=folder)
    try:
        with os.fdopen(fd, 'wb') as f:
            for piece in pieces:
                f.write(piece)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, mode)
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def keep_damaged():
    """A data file that cannot be read is moved aside, not overwritten by the
    next save: what is in it may still be recovered by hand."""
    aside = DATA_FILE + '.povrezhdyon-' + time.strftime('%Y%m%d-%H%M%S')
    try:
        os.replace(DATA_FILE, aside)
        say('Файл данных повреждён и отложен как ' + os.path.basename(aside)
            + ', турнир начат с пустого.')
    except OSError as err:
        say_error('Не удалось отложить повреждённый файл данных:', err)


class Store:
    """The seven collections, the revision, the change log and the dirty flag,
    all guarded by `cond`; long polls wait on it."""

    def __init__(self):
        self.cond = threading.Condition()
        self.data = {c: {} for c in COLS}   # id -> parsed document
        self.text = {c: {} for c in COLS}   # id -> b'"id": ' + the document's JSON bytes
        self.pieces = {}                    # collection -> collection_pieces() until it changes
        self.edits = {c: 0 for c in COLS}   # changes per collection, to tell a stale build
        self.rev = 0
        # Revisions in the log are consecutive: entry i has revision rev - len + 1 + i.
        self.log = collections.deque(maxlen=LOG_KEEP)   # change bytes, oldest first
        self.dirty = False
        # Server-only secrets, guarded by keys_lock (taken inside cond, never around it).
        self.keys_lock = threading.Lock()
        self.pin = None          # PIN digest of the main computer
        self.devkeys = {}        # device id -> SHA-256 hex of the device's key
        self.keys_dirty = False
        self.save_failing = False

    # -- reading ------------------------------------------------------------

    def settings(self):
        """The stored settings (as every device sees them) or {}; hold cond."""
        s = self.data['meta'].get('settings')
        return s if isinstance(s, dict) else {}

    def get(self, col, doc_id):
        with self.cond:
            return self.data[col].get(doc_id)

    # -- loading ------------------------------------------------------------

    def load(self):
        """Reads the data file and the secrets file, then lets the history
        archive replace the archive collection (migration and loading)."""
        raw, body = {}, b''
        try:
            with open(DATA_FILE, 'rb') as f:
                body = f.read()
            raw = json.loads(body.decode('utf-8'))
        except (OSError, ValueError, RecursionError):
            raw = None
        if not isinstance(raw, dict):
            raw = {}
            if body:
                keep_damaged()
        keys = {}
        try:
            with open(keys_file(), 'rb') as f:
                keys = json.loads(f.read().decode('utf-8'))
        except (OSError, ValueError, RecursionError):
            keys = {}
        if not isinstance(keys, dict):
            keys = {}
        devkeys = keys.get('devices')
        if isinstance(devkeys, dict):
            self.devkeys = {k: v for k, v in devkeys.items()
                            if isinstance(k, str) and isinstance(v, str)}
        pin = keys.get('pin')
        self.pin = pin if isinstance(pin, str) and pin else None

        cols = {}
        for col in COLS:
            m = raw.get(col)
            cols[col] = m if isinstance(m, dict) else {}
        cols['archive'] = arch_start(cols['archive'])

        settings = cols['meta'].get('settings')
        if isinstance(settings, dict):
            legacy = settings.get('adminPin')
            if isinstance(legacy, str) and legacy and self.pin is None:
                # A digest from an older data file moves out of the collections.
                self.pin = legacy
                self.keys_dirty = True
            sealed = self.seal_settings(settings)
            if sealed is not settings:
                cols['meta']['settings'] = sealed
                self.dirty = True
        elif self.pin is not None:
            self.pin = None
            self.keys_dirty = True

        for col in COLS:
            for doc_id, doc in cols[col].items():
                if not (isinstance(doc_id, str) and ID_RE.fullmatch(doc_id)
                        and isinstance(doc, dict)):
                    continue
                try:
                    vbytes = encode(doc)
                except ValueError:
                    continue
                self.data[col][doc_id] = doc
                self.text[col][doc_id] = prepare(col, doc_id, vbytes)[0]
        self.rev = 0
        self.log.clear()

    def seal_settings(self, value):
        """Settings as stored and sent: `adminPin` is the marker true while a
        PIN is set and absent otherwise; the digest itself stays in self.pin."""
        has = value.get('adminPin', None) is True
        if self.pin is not None and not has:
            value = dict(value)
            value['adminPin'] = True
        elif self.pin is None and 'adminPin' in value:
            value = {k: v for k, v in value.items() if k != 'adminPin'}
        return value

    # -- writing ------------------------------------------------------------

    def write(self, items, device, local):
        """Applies the items that the access rules allow, under one holding of
        cond, with consecutive revisions.  items: (col, id, value, bytes).
        Returns (rev, denied)."""
        denied = []
        archived = []
        ready = [(col, doc_id, value, vbytes) + prepare(col, doc_id, vbytes)
                 for col, doc_id, value, vbytes in items]
        with self.cond:
            applied = False
            for col, doc_id, value, vbytes, member, entry in ready:
                if not allowed(self, col, doc_id, value, device, local):
                    denied.append(col + '/' + doc_id)
                    continue
                if col == 'meta' and doc_id == 'settings':
                    value, vbytes = self.settings_write(value, vbytes)
                    member, entry = prepare(col, doc_id, vbytes)
                self.put(col, doc_id, value, member, entry)
                applied = True
                if col == 'archive':
                    archived.append((doc_id, value))
            if applied:
                self.dirty = True
                self.cond.notify_all()
            rev = self.rev
        for doc_id, value in archived:
            arch_write(doc_id, value)
        return rev, denied

    def put(self, col, doc_id, value, member, entry):
        """Stores or deletes one document and logs it (forms from prepare()); hold cond."""
        if value is None:
            self.data[col].pop(doc_id, None)
            self.text[col].pop(doc_id, None)
        else:
            self.data[col][doc_id] = value
            self.text[col][doc_id] = member
        self.pieces.pop(col, None)
        self.edits[col] += 1
        self.rev += 1
        self.log.append(entry)

    def settings_write(self, value, vbytes):
        """A new digest string in `adminPin` replaces the PIN; true or absence
        keeps it; deleting the settings removes it.  Hold cond."""
        with self.keys_lock:
            if value is None:
                if self.pin is not None:
                    self.pin = None
                    self.keys_dirty = True
                return value, vbytes
            pin = value.get('adminPin')
            if isinstance(pin, str) and pin and pin != self.pin:
                self.pin = pin
                self.keys_dirty = True
            sealed = self.seal_settings(value)
        if sealed is not value:
            vbytes = encode(sealed)
        return sealed, vbytes

    def make_admin(self, device, pin):
        """Makes `device` the main computer when `pin` equals the stored digest."""
        with self.cond:
            with self.keys_lock:
                stored = self.pin
            if (not device or not isinstance(pin, str) or not pin or stored is None
                    or not hmac.compare_digest(pin.encode('utf-8'), stored.encode('utf-8'))):
                return False
            value = dict(self.settings())
            value['adminId'] = device
            self.put('meta', 'settings', value, *prepare('meta', 'settings', encode(value)))
            self.dirty = True
            self.cond.notify_all()
            return True

    # -- the whole store as bytes ---------------------------------------------

    def snapshot(self):
        """The store as it stands, for whole(); hold cond.  A collection is its
        kept pieces, or else its change count and a copy of its members."""
        return {c: self.pieces.get(c) or (self.edits[c], list(self.text[c].values()))
                for c in COLS}

    def whole(self, snap):
        """The snapshot's store as byte pieces; called without cond.  Pieces
        built here are kept unless the collection changed meanwhile."""
        cols, built = {}, {}
        for c, v in snap.items():
            if isinstance(v, tuple):
                cols[c] = built[c] = collection_pieces(v[1])
            else:
                cols[c] = v
        if built:
            with self.cond:
                for c, pieces in built.items():
                    if self.edits[c] == snap[c][0]:
                        self.pieces[c] = pieces
        return store_pieces(cols)

    # -- long poll ----------------------------------------------------------

    def changes(self, since, boot):
        """Waits while nothing is newer than `since`, then gives the reply's
        byte pieces: the full store or the list of newer changes."""
        stale = bool(boot) and boot != BOOT
        deadline = time.monotonic() + WAIT
        with self.cond:
            if not stale:
                while self.rev == since:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        break
                    self.cond.wait(max(left, 0.1))
            rev = self.rev
            oldest = rev - len(self.log) + 1
            full = (stale or since <= 0 or since > rev
                    or (self.log and oldest > since + 1)
                    or (not self.log and since < rev))
            if full:
                snap = self.snapshot()
            else:
                n = rev - since
                entries = [self.log[i] for i in range(len(self.log) - n, len(self.log))]
        head = ('{"rev": %d, "boot": "%s", ' % (rev, BOOT)).encode('ascii')
        if full:
            return [head + b'"full": '] + self.whole(snap) + [b'}']
        return [head + b'"ch": [', b', '.join(entries), b']}']

    # -- saving -------------------------------------------------------------

    def save(self):
        """One pass of the saver: writes the data file (and the secrets file)
        when something changed.  File work never holds cond."""
        with self.cond:
            snap = None
            if self.dirty:
                snap = self.snapshot()
                self.dirty = False
            with self.keys_lock:
                keys = None
                if self.keys_dirty:
                    keys = {'pin': self.pin, 'devices': dict(self.devkeys)}
                    self.keys_dirty = False
        error = None
        if keys is not None:
            try:
                write_atomic(keys_file(), [encode(keys)], 0o600)
            except OSError as e:
                error = e
                with self.keys_lock:
                    self.keys_dirty = True
        if snap is not None:
            try:
                write_atomic(DATA_FILE, self.whole(snap))
            except OSError as e:
                error = e
                with self.cond:
                    self.dirty = True
        # A failed save is tried again next second even without a new change,
        # and reported once until a save succeeds.
        if error is not None and not self.save_failing:
            say_error('Не удалось сохранить данные:', error)
        if keys is not None or snap is not None:
            self.save_failing = error is not None

    def saver(self):
        while True:
            time.sleep(1)
            try:
                self.save()
            except Exception as e:   # the saver must outlive any surprise
                say_error('Не удалось сохранить данные:', e)

    # -- device keys --------------------------------------------------------

    def device(self, dev, key):
        """The device id a request may act as: bound to the SHA-256 of its key
        on first sight; a missing or wrong key gives no device id."""
        if not dev or not key or len(key) < 16 or len(key) > 512 or not ID_RE.fullmatch(dev):
            return ''
        digest = hashlib.sha256(key.encode('utf-8', 'surrogateescape')).hexdigest()
        with self.keys_lock:
            known = self.devkeys.get(dev)
            if known is None:
                self.devkeys[dev] = digest
                self.keys_dirty = True
                return dev
        return dev if hmac.compare_digest(known, digest) else ''


STORE = Store()


# ===========================================================================
# Access
# ===========================================================================

def same_json(a, b):
    """Equality as JSON values: member order aside, true is not 1."""
    return json.dumps(a, sort_keys=True) == json.dumps(b, sort_keys=True)


def without(doc, names):
    return {k: v for k, v in doc.items() if k not in names}


def is_main(store, device, local):
    """The server computer's own browser, the device named by `adminId`, or
    anyone while no main computer is set.  Hold cond."""
    admin = store.settings().get('adminId')
    return local or not admin or (bool(device) and device == admin)


def grant_roles(store, device):
    """The roles of the device's active grant, main role first; hold cond."""
    g = store.data['grants'].get(device) if device else None
    if not isinstance(g, dict) or g.get('revoked') is True:
        return []
    role = g.get('role')
    if not isinstance(role, str) or not role:
        return []
    extra = g.get('extra')
    return [role] + [r for r in (extra if isinstance(extra, list) else []) if isinstance(r, str)]


def role_allows(store, role, col, doc_id, value):
    if role == 'full':
        return col != 'grants'
    if role.startswith('tatami-'):
        return col == 'cats' or (col == 'tatami' and doc_id == 't' + role.split('-', 1)[1])
    if role == 'vesy':
        return col == 'athletes'
    if role == 'glavsud':
        return (col == 'meta' and doc_id == 'settings' and isinstance(value, dict)
                and same_json(without(value, ('matCrew', 'tatami')),
                              without(store.settings(), ('matCrew', 'tatami'))))
    if role == 'nagrada':
        if col == 'meta':
            return (doc_id == 'settings' and isinstance(value, dict)
                    and same_json(without(value, ('diploma',)),
                                  without(store.settings(), ('diploma',))))
        if col == 'cats':
            old = store.data['cats'].get(doc_id)
            return (isinstance(value, dict) and isinstance(old, dict)
                    and same_json(without(value, ('awarded',)), without(old, ('awarded',))))
    return False


def allowed(store, col, doc_id, value, device, local):
    """The write check for one item, judged on the store as it stands after
    the request's earlier items.  Settings are compared as every device sees
    them (the PIN marker, never the digest).  Hold cond."""
    if col == 'archive' and not arch_id_ok(doc_id):
        return False   # it would name no file of its own in the archive folder
    if is_main(store, device, local):
        return True
    if col == 'devices':
        return bool(device) and doc_id == device
    return any(role_allows(store, r, col, doc_id, value) for r in grant_roles(store, device))


def can_media(device, local):
    """Uploading and deleting advertising files: the main computer, or a
    device whose main role is `full`."""
    with STORE.cond:
        if is_main(STORE, device, local):
            return True
        g = STORE.data['grants'].get(device) if device else None
        return isinstance(g, dict) and g.get('revoked') is not True and g.get('role') == 'full'


class PinGuard:
    """Counts wrong PIN attempts per peer address."""

    def __init__(self):
        self.lock = threading.Lock()
        self.fails = {}

    def blocked(self, peer):
        now = time.monotonic()
        with self.lock:
            recent = [t for t in self.fails.get(peer, ()) if now - t < PIN_WINDOW]
            if recent:
                self.fails[peer] = recent
            else:
                self.fails.pop(peer, None)
            return len(recent) >= PIN_TRIES

    def failed(self, peer):
        with self.lock:
            self.fails.setdefault(peer, []).append(time.monotonic())

    def passed(self, peer):
        with self.lock:
            self.fails.pop(peer, None)


PIN_GUARD = PinGuard()


# ===========================================================================
# History archive
# ===========================================================================
#
# Hooks used by the store:
#   arch_start(entries) -> dict   at load: migrate the data file's archive
#                                 collection into the folder when the folder
#                                 is missing, then return what the folder holds
#   arch_write(doc_id, value)     after every applied archive write, outside
#                                 the store's lock, in the request's order

# Characters no file name on the hall computer may hold.
UNSAFE_NAME_RE = re.compile(r'[\\/:*?"<>|\x00-\x1f]')
# An archive id ends a file name after a "_", so it may hold no "_" (else one
# id could match another entry's file) and no ":" (on Windows that would
# write into a hidden stream of another file).
ARCH_ID_BAD_RE = re.compile(r'[_:]')
# Orders the file work of archive writes that run in different requests.
ARCH_LOCK = threading.Lock()


def safe(value, limit):
    """A piece of a file name made from outside text, at most `limit` long."""
    if value is None:
        text = ''
    elif isinstance(value, str):
        text = value
    else:
        text = json.dumps(value, ensure_ascii=False)
    text = re.sub(r'\s+', '_', UNSAFE_NAME_RE.sub('', text).strip())[:limit]
    return text or 'bez_nazvaniya'


def arch_id_ok(doc_id):
    return (isinstance(doc_id, str) and bool(ID_RE.fullmatch(doc_id))
            and not ARCH_ID_BAD_RE.search(doc_id))


def today():
    return time.strftime('%Y-%m-%d', time.localtime())


def arch_path(doc_id):
    """The existing file of an archive id, or None."""
    try:
        names = sorted(os.listdir(ARCH_T))
    except OSError:
        return None
    end = '_' + doc_id + '.json'
    for name in names:
        if name.endswith(end):
            return os.path.join(ARCH_T, name)
    return None


def arch_file(doc_id, value):
    """Writes (or, for None, deletes) the file of one archive document."""
    if not arch_id_ok(doc_id) or not (value is None or isinstance(value, dict)):
        return
    try:
        os.makedirs(ARCH_T, exist_ok=True)
        old = arch_path(doc_id)
        if value is None:
            if old:
                os.remove(old)
            return
        name = '%s_%s_%s.json' % (safe(value.get('date') or today(), 12),
                                  safe(value.get('name'), 60), doc_id)
        data = value.get('data')
        body = {k: v for k, v in data.items() if k != '_archive'} if isinstance(data, dict) else {}
        body['_archive'] = {k: v for k, v in value.items() if k != 'data'}
        text = json.dumps(body, ensure_ascii=False, separators=(', ', ': '))
        write_atomic(os.path.join(ARCH_T, name), [text.encode('utf-8')])
        if old and os.path.basename(old) != name:
            os.remove(old)   # the name or the date has changed
    except OSError as e:
        say_error('Не удалось записать историю в папку arhiv:', e)


def arch_write(doc_id, value):
    """Brings the file of an archive id in line with the store.  The store's
    latest document is written rather than `value`, so two requests that
    change one entry at once cannot leave the older version on disk."""
    with ARCH_LOCK:
        arch_file(doc_id, STORE.get('archive', doc_id))


def arch_load():
    """The archive collection as the folder holds it; foreign or damaged
    files are skipped."""
    docs = {}
    try:
        names = sorted(n for n in os.listdir(ARCH_T) if n.endswith('.json'))
    except OSError:
        return docs
    for name in names:
        try:
            with open(os.path.join(ARCH_T, name), 'rb') as f:
                body = json.loads(f.read().decode('utf-8'))
        except (OSError, ValueError, RecursionError):
            continue
        if not isinstance(body, dict):
            continue
        summary = body.get('_archive') or {}
        if not isinstance(summary, dict):
            continue
        doc_id = summary.get('id') or name[:-len('.json')].rsplit('_', 1)[-1]
        if not arch_id_ok(doc_id) or not body.get('settings'):
            continue
        doc = dict(summary)
        doc['id'] = doc_id
        doc['data'] = {'settings': body['settings'],
                       'athletes': {} if body.get('athletes') is None else body['athletes'],
                       'cats': {} if body.get('cats') is None else body['cats']}
        docs[doc_id] = doc
    return docs


def arch_start(entries):
    """The first start that finds no folder moves the data file's archive
    into it; then the folder, the master copy, gives the collection."""
    if not os.path.isdir(ARCH_T):
        for doc_id, doc in entries.items():
            arch_file(doc_id, doc)
        try:
            os.makedirs(ARCH_T, exist_ok=True)
        except OSError as e:
            say_error('Не удалось записать историю в папку arhiv:', e)
    return arch_load()


# ===========================================================================
# Media and video
# ===========================================================================
#
# Entry points called by the request handler h (see Handler's helpers):
#   media_get(h, media_id)   GET /media/<id>
#   media_post(h)            POST /api/media?...
#   video_post(h)            POST /api/video?...
#   video_cleaner()          background thread body

MEDIA_RE = re.compile(r'[A-Za-z0-9_-]{1,60}')
MAX_MEDIA = 500 * 1024 * 1024
MAX_VIDEO = 2 * 1024 * 1024 * 1024
MEDIA_TYPES = {'.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.png': 'image/png',
               '.gif': 'image/gif', '.webp': 'image/webp', '.mp4': 'video/mp4',
               '.webm': 'video/webm', '.mov': 'video/quicktime', '.m4v': 'video/mp4'}
CHUNK = 1 << 20   # largest piece of a file body read or sent at a time
RANGE_RE = re.compile(r'bytes=(\d*)-(\d*)\s*(?:,|$)')
# Names Windows gives to devices whatever the extension: "nul.mp4" is no file.
WIN_DEVICES = ({'CON', 'PRN', 'AUX', 'NUL'} | {'COM%d' % i for i in range(1, 10)}
               | {'LPT%d' % i for i in range(1, 10)})


def media_file(media_id):
    """The stored file of an advertising id, or None."""
    if not MEDIA_RE.fullmatch(media_id):
        return None
    try:
        names = sorted(os.listdir(MEDIA))
    except OSError:
        return None
    for name in names:
        if os.path.splitext(name)[0] == media_id:
            return os.path.join(MEDIA, name)
    return None


def receive_file(h, folder, length):
    """Streams the request body into a new temporary file in `folder`; its
    path, or None (nothing left behind) when fewer bytes arrived."""
    fd, tmp = tempfile.mkstemp(dir=folder, prefix='.', suffix='.part')
    try:
        with os.fdopen(fd, 'wb') as f:
            left = length
            while left > 0:
                piece = h.rfile.read(min(CHUNK, left))
                if not piece:
                    break
                f.write(piece)
                left -= len(piece)
            if not left:
                f.flush()
                os.fsync(f.fileno())
        if left:
            h.close_connection = True
            os.remove(tmp)
            return None
        os.chmod(tmp, 0o644)
        return tmp
    except BaseException:
        try:
            os.remove(tmp)
        except OSError:
            pass
        raise


def byte_range(header, size):
    """(status, first, last) of a single-range "Range" header on `size` bytes;
    a header of another form asks for the whole file."""
    m = RANGE_RE.match(header or '')
    if not m or not (m.group(1) or m.group(2)):
        return 200, 0, size - 1
    if m.group(1):
        first = int(m.group(1))
        last = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
    else:
        first, last = max(0, size - int(m.group(2))), size - 1
    return (416 if first > last else 206), first, last


def media_get(h, media_id):
    path = media_file(media_id)
    try:
        f = open(path, 'rb') if path else None
    except OSError:
        f = None
    if f is None:
        return h.send_json(404, {})
    with f:
        size = os.fstat(f.fileno()).st_size
        status, first, last = byte_range(h.headers.get('Range'), size)
        if status == 416:
            return h.send_bytes(416, b'', headers=(('Content-Range', 'bytes */%d' % size),))
        h.send_response(status)
        h.send_header('Content-Type', MEDIA_TYPES.get(os.path.splitext(path)[1].lower(),
                                                      'application/octet-stream'))
        h.send_header('Accept-Ranges', 'bytes')
        h.send_header('Content-Length', str(last - first + 1))
        h.send_header('Cache-Control', 'max-age=3600')
        if status == 206:
            h.send_header('Content-Range', 'bytes %d-%d/%d' % (first, last, size))
        h.end_headers()
        f.seek(first)
        left = last - first + 1
        try:
            while left > 0:
                piece = f.read(min(CHUNK, left))
                if not piece:
                    break
                h.wfile.write(piece)
                left -= len(piece)
        except OSError:   # the board went away
            left = -1
        if left:   # the announced length was not kept: end the connection
            h.close_connection = True


def media_post(h):
    q = h.query()
    media_id, ext, delete = q.get('id', ''), q.get('ext', '').lower(), q.get('delete', '')
    length = h.content_length()
    if length is None:
        return h.fail(400, 'bad request', close=True)
    if not MEDIA_RE.fullmatch(media_id) or not can_media(h.device(), h.is_local()):
        return h.fail(403, 'media', close=True)
    try:
        if delete:
            path = media_file(media_id)
            if path:
                os.remove(path)
            return h.send_json(200, {'ok': True}, close=length > 0)
        if ext not in MEDIA_TYPES or length <= 0 or length > MAX_MEDIA:
            return h.fail(413, 'media', close=True)
        os.makedirs(MEDIA, exist_ok=True)
        tmp = receive_file(h, MEDIA, length)
        if tmp is None:
            return h.fail(400, 'short', close=True)
        # Move the new file in first, then drop the id's files of other types:
        # a board asking meanwhile gets the old file or the new one.
        os.replace(tmp, os.path.join(MEDIA, media_id + ext))
        for name in os.listdir(MEDIA):
            if os.path.splitext(name)[0] == media_id and name != media_id + ext:
                os.remove(os.path.join(MEDIA, name))
    except ConnectionError:
        raise   # the device went away (nothing is stored): not a disk fault
    except OSError as e:
        say_error('Не удалось сохранить файл рекламы:', e)
        return h.fail(500, 'disk', close=True)
    h.send_json(200, {'ok': True, 'url': '/media/' + media_id})


def video_base(name):
    """The cleaned name of an uploaded video without its extension."""
    base = safe(name.rsplit('.', 1)[0], 120)
    if base.split('.')[0].upper() in WIN_DEVICES:
        base = '_' + base
    return base


def claim_name(folder, base, ext):
    """Creates the first free name of base, base_2, base_3 … exclusively, so
    two uploads of one name never end in the same file."""
    n = 1
    while True:
        path = os.path.join(folder, base + ('_%d' % n if n > 1 else '') + ext)
        try:
            os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
            return path
        except FileExistsError:
            n += 1


def video_post(h):
    length = h.content_length()
    name = h.query().get('name', '')
    ext = '.mp4' if name.lower().endswith('.mp4') else '.webm'
    if not h.is_local():
        return h.fail(403, 'video', close=True)
    if length is None:
        return h.fail(400, 'bad request', close=True)
    if length <= 0 or length > MAX_VIDEO:
        return h.fail(413, 'video', close=True)
    try:
        day = os.path.join(ARCH_V, today())
        os.makedirs(day, exist_ok=True)
        tmp = receive_file(h, day, length)
        if tmp is None:
            return h.fail(400, 'short', close=True)
        target = claim_name(day, video_base(name), ext)
        try:
            os.replace(tmp, target)
        except OSError:
            for path in (tmp, target):
                try:
                    os.remove(path)
                except OSError:
                    pass
            raise
    except ConnectionError:
        raise   # the device went away (nothing is stored): not a disk fault
    except OSError as e:
        say_error('Не удалось сохранить видео:', e)
        return h.fail(500, 'disk', close=True)
    h.send_json(200, {'ok': True, 'file': os.path.relpath(target, HERE)})


def clean_videos():
    """One pass of the cleaner: videos older than VIDEO_DAYS go, then the day
    folders left empty.  A file-system error ends the pass."""
    limit = time.time() - VIDEO_DAYS * 86400
    try:
        for folder, _dirs, files in os.walk(ARCH_V):
            for name in files:
                path = os.path.join(folder, name)
                if os.stat(path).st_mtime < limit:
                    os.remove(path)
        for name in os.listdir(ARCH_V):
            path = os.path.join(ARCH_V, name)
            if os.path.isdir(path) and not os.listdir(path):
                os.rmdir(path)
    except OSError:
        pass


def video_cleaner():
    while True:
        clean_videos()
        time.sleep(3600)


# ===========================================================================
# Certificate (DER, P-256, ECDSA)
# ===========================================================================

# NIST P-256 (secp256r1): prime, coefficient a = p - 3, order and base point.
P256_P = 0xFFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF
P256_A = P256_P - 3
P256_N = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551
P256_G = (0x6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296,
          0x4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5)

OID_ECDSA_SHA256 = '1.2.840.10045.4.3.2'
OID_EC_PUBLIC_KEY = '1.2.840.10045.2.1'
OID_PRIME256V1 = '1.2.840.10045.3.1.7'
OID_COMMON_NAME = '2.5.4.3'
OID_SUBJECT_ALT_NAME = '2.5.29.17'
CERT_NAME = 'Tavlora zala'
CERT_RENEW_DAYS = 330    # made anew at the first start after this age
CERT_VALID_DAYS = 390    # ... while it stays valid this long after making
IPV4_RE = re.compile(r'[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+')


def ec_add(p1, p2):
    """The sum of two affine points of the curve; None is the neutral point."""
    if p1 is None:
        return p2
    if p2 is None:
        return p1
    (x1, y1), (x2, y2) = p1, p2
    if x1 == x2:
        if (y1 + y2) % P256_P == 0:
            return None
        slope = (3 * x1 * x1 + P256_A) * pow(2 * y1, -1, P256_P) % P256_P
    else:
        slope = (y2 - y1) * pow(x2 - x1, -1, P256_P) % P256_P
    x3 = (slope * slope - x1 - x2) % P256_P
    return x3, (slope * (x1 - x3) - y1) % P256_P


def ec_mul(k, point):
    result = None
    while k:
        if k & 1:
            result = ec_add(result, point)
        point = ec_add(point, point)
        k >>= 1
    return result


def ecdsa_sign(d, message):
    """The ECDSA-SHA256 signature (r, s) of `message` with private scalar d."""
    h = int.from_bytes(hashlib.sha256(message).digest(), 'big')
    while True:
        k = secrets.randbelow(P256_N - 1) + 1
        r = ec_mul(k, P256_G)[0] % P256_N
        s = pow(k, -1, P256_N) * (h + r * d) % P256_N
        if r and s:
            return r, s


def der(tag, content):
    n = len(content)
    if n < 128:
        head = bytes([n])
    else:
        size = n.to_bytes((n.bit_length() + 7) // 8, 'big')
        head = bytes([0x80 | len(size)]) + size
    return bytes([tag]) + head + content


def der_int(value):
    """A non-negative INTEGER, with the leading zero byte when the top bit is set."""
    return der(0x02, value.to_bytes((value.bit_length() + 8) // 8, 'big'))


def der_oid(dotted):
    arcs = [int(a) for a in dotted.split('.')]
    body = bytearray([40 * arcs[0] + arcs[1]])
    for arc in arcs[2:]:
        groups = [arc & 0x7F]
        arc >>= 7
        while arc:
            groups.append(0x80 | (arc & 0x7F))
            arc >>= 7
        body += bytes(reversed(groups))
    return der(0x06, bytes(body))


def der_seq(*parts):
    return der(0x30, b''.join(parts))


def der_bits(data):
    return der(0x03, b'\x00' + data)   # no unused bits


def der_time(t):
    return der(0x17, time.strftime('%y%m%d%H%M%SZ', time.gmtime(t)).encode('ascii'))


def pem(label, data):
    b64 = base64.b64encode(data).decode('ascii')
    lines = [b64[i:i + 64] for i in range(0, len(b64), 64)]
    return '-----BEGIN %s-----\n%s\n-----END %s-----\n' % (label, '\n'.join(lines), label)


def make_cert(ips):
    """A new P-256 key and a self-signed certificate for localhost, the given
    IPv4 addresses (in this order) and 127.0.0.1; the PEM texts (cert, key)."""
    d = secrets.randbelow(P256_N - 1) + 1
    qx, qy = ec_mul(d, P256_G)
    point = b'\x04' + qx.to_bytes(32, 'big') + qy.to_bytes(32, 'big')
    now = time.time()
    alg = der_seq(der_oid(OID_ECDSA_SHA256))
    name = der_seq(der(0x31, der_seq(der_oid(OID_COMMON_NAME),
                                     der(0x0C, CERT_NAME.encode('utf-8')))))
    alt = [der(0x82, b'localhost')]
    alt += [der(0x87, socket.inet_aton(ip)) for ip in ips]
    alt.append(der(0x87, socket.inet_aton('127.0.0.1')))
    tbs = der_seq(
        der(0xA0, der_int(2)),
        der_int(secrets.randbits(63) + 1),
        alg,
        name,
        der_seq(der_time(now - 86400), der_time(now + CERT_VALID_DAYS * 86400)),
        name,
        der_seq(der_seq(der_oid(OID_EC_PUBLIC_KEY), der_oid(OID_PRIME256V1)), der_bits(point)),
        der(0xA3, der_seq(der_seq(der_oid(OID_SUBJECT_ALT_NAME), der(0x04, der_seq(*alt))))),
    )
    r, s = ecdsa_sign(d, tbs)
    cert = der_seq(tbs, alg, der_bits(der_seq(der_int(r), der_int(s))))
    key = der_seq(der_int(1), der(0x04, d.to_bytes(32, 'big')),
                  der(0xA0, der_oid(OID_PRIME256V1)), der(0xA1, der_bits(point)))
    return pem('CERTIFICATE', cert), pem('EC PRIVATE KEY', key)


def cert_files():
    """Paths of cert.pem and key.pem, made anew unless the stored ones were
    made for today's addresses less than CERT_RENEW_DAYS ago."""
    cert, key, note = (os.path.join(CERT, n) for n in ('cert.pem', 'key.pem', 'adresa.txt'))
    ips = [a for a in addresses() if IPV4_RE.fullmatch(a)]
    wanted = ' '.join(sorted(ips))
    try:
        with open(note, 'rb') as f:
            fresh = (f.read().decode('utf-8') == wanted and os.path.isfile(key)
                     and time.time() - os.stat(cert).st_mtime < CERT_RENEW_DAYS * 86400)
    except (OSError, ValueError):
        fresh = False
    if not fresh:
        os.makedirs(CERT, exist_ok=True)
        cert_pem, key_pem = make_cert(ips)
        write_atomic(key, [key_pem.encode('ascii')], 0o600)
        write_atomic(cert, [cert_pem.encode('ascii')])
        write_atomic(note, [wanted.encode('utf-8')])
    return cert, key


# ===========================================================================
# Request handler
# ===========================================================================

LOCAL_PEERS = ('127.0.0.1', '::1', '::ffff:127.0.0.1')


def json_bytes(obj):
    return json.dumps(obj, ensure_ascii=False).encode('utf-8')


class Handler(BaseHTTPRequestHandler):
    """One handler for both listeners.  Helpers for every route:
    send_json, send_bytes, send_pieces, fail, content_length, read_body,
    query, is_local, device, main_computer."""

    protocol_version = 'HTTP/1.1'
    disable_nagle_algorithm = True

    def log_message(self, format, *args):   # requests are not logged
        pass

    # -- replies ------------------------------------------------------------

    def send_bytes(self, status, body, ctype='application/json; charset=utf-8',
                   headers=(), close=False, cache='no-store'):
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        if cache:
            self.send_header('Cache-Control', cache)
        for name, value in headers:
            self.send_header(name, value)
        if close:
            self.send_header('Connection', 'close')
            self.close_connection = True
        self.end_headers(body)

    def send_json(self, status, obj, close=False):
        self.send_bytes(status, json_bytes(obj), close=close)

    def fail(self, status, word, close=False):
        """An error reply {"error": word}."""
        self.send_json(status, {'error': word}, close=close)

    def send_pieces(self, status, pieces):
        """A JSON reply made of byte pieces, sent in slices so that no single
        step of a large reply holds the interpreter for long."""
        pieces = gather(pieces)
        self.send_response(status)
        self.send_header('Content-Type', 'application/json; charset=utf-8')
        self.send_header('Content-Length', str(sum(len(p) for p in pieces)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers(pieces[0])
        for p in pieces[1:]:
            self.wfile.write(p)

    def end_headers(self, body=b''):
        """Ends the header and sends it with `body` (a reply or its first
        slice) in one write: a small reply leaves as one packet, not two, and
        the device wakes once to read it."""
        if self.request_version == 'HTTP/0.9':   # no header at all
            if body:
                self.wfile.write(body)
            return
        self._headers_buffer.append(b'\r\n')
        if len(body) < SLICE:
            self._headers_buffer.append(body)
            body = b''
        self.flush_headers()
        if body:
            self.wfile.write(body)

    # -- request ------------------------------------------------------------

    def content_length(self):
        """The announced body length: 0 when absent, None when not a number."""
        h = self.headers.get('Content-Length')
        if h is None:
            return 0
        m = re.fullmatch(r'([+-]?)0*(\d+)', h.strip())
        if not m:
            return None
        # Any number of digits is a number: a length too long to parse is
        # simply too large.
        n = int(m.group(2)) if len(m.group(2)) <= 20 else 10 ** 20
        return -n if m.group(1) == '-' else n

    def read_body(self, n):
        """Reads exactly n bytes; None when the connection delivered fewer
        (the connection is then closed after the reply)."""
        data = self.rfile.read(n) if n > 0 else b''
        if len(data) < n:
            self.close_connection = True
            return None
        return data

    def query(self):
        """First value of every query parameter ("" when empty)."""
        q = parse_qs(urlsplit(self.path).query, keep_blank_values=True)
        return {k: v[0] for k, v in q.items()}

    def is_local(self):
        return self.client_address[0] in LOCAL_PEERS

    def device(self):
        """The verified device id of this request, or ''."""
        return STORE.device(self.headers.get('X-Device', ''), self.headers.get('X-Device-Key', ''))

    def main_computer(self):
        dev = self.device()
        with STORE.cond:
            return is_main(STORE, dev, self.is_local())

    # -- routes -------------------------------------------------------------

    def do_GET(self):
        path = self.path.split('?', 1)[0]
        if path in ('/', '/index.html'):
            self.page()
        elif path == '/api/ping':
            self.send_json(200, {'ok': True, 'port': PORT, 'sport': SPORT if TLS_ON else None,
                                 'addrs': addresses(), 'local': self.is_local()})
        elif path == '/api/changes':
            self.poll()
        elif path.startswith('/media/'):
            media_get(self, path[len('/media/'):])
        else:
            self.send_json(404, {})

    def do_POST(self):
        path = self.path
        if path == '/api/admin':
            self.admin()
        elif path.startswith('/api/video'):
            video_post(self)
        elif path.startswith('/api/media'):
            media_post(self)
        elif path in ('/api/set', '/api/setm'):
            self.write(path == '/api/setm')
        else:
            # The body is not read: close so it cannot be taken for a request.
            self.send_json(404, {}, close=True)

    def page(self):
        try:
            with open(os.path.join(HERE, 'index.html'), 'rb') as f:
                body = f.read()
        except OSError as e:
            if not getattr(self.server, 'quiet', False):
                say_error('Не удалось прочитать index.html:', e)
            self.close_connection = True
            return
        self.send_bytes(200, body, 'text/html; charset=utf-8')

    def poll(self):
        q = self.query()
        since = q.get('since', '')
        try:
            since = int(since) if re.fullmatch(r'[+-]?\d+', since.strip()) else 0
        except ValueError:
            since = 0
        self.device()   # binds the device's key on its first request
        self.send_pieces(200, STORE.changes(since, q.get('boot', '')))

    def write(self, batch):
        n = self.content_length()
        if n is None:
            return self.fail(400, 'bad request', close=True)
        if n <= 0 or n > MAX_WRITE:
            return self.fail(413, 'size', close=True)
        body = self.read_body(n)
        items = parse_items(body, batch) if body is not None else None
        if items is None:
            return self.fail(400, 'bad request', close=body is None)
        rev, denied = STORE.write(items, self.device(), self.is_local())
        if denied and not batch:
            return self.fail(403, 'no access')
        self.send_json(200, {'ok': True, 'rev': rev, 'denied': denied})

    def admin(self):
        n = self.content_length()
        if n is None or n < 0 or n > MAX_ADMIN_BODY:
            # Not read: close rather than leave it on a kept-alive connection.
            return self.fail(403, 'pin', close=True)
        body = self.read_body(n)
        if body is None:
            return self.fail(403, 'pin', close=True)
        peer = self.client_address[0]
        if PIN_GUARD.blocked(peer):
            return self.fail(429, 'pin')
        pin = None
        try:
            obj = json.loads(body.decode('utf-8'))
            if isinstance(obj, dict):
                pin = obj.get('pin')
        except (ValueError, RecursionError):
            pin = None
        if STORE.make_admin(self.device(), pin):
            PIN_GUARD.passed(peer)
            self.send_json(200, {'ok': True})
        else:
            PIN_GUARD.failed(peer)
            self.fail(403, 'pin')


def _no_constant(name):
    raise ValueError(name)


def parse_items(body, batch):
    """The checked items of a write body as (col, id, value, bytes), or None
    when anything is wrong (nothing of such a request is applied)."""
    try:
        obj = json.loads(body.decode('utf-8'), parse_constant=_no_constant)
    except (ValueError, RecursionError):
        return None
    if batch:
        items = obj.get('items') if isinstance(obj, dict) else None
    else:
        items = [obj]
    if not isinstance(items, list) or not 1 <= len(items) <= MAX_ITEMS:
        return None
    out = []
    for it in items:
        if not isinstance(it, dict):
            return None
        col, doc_id, value = it.get('col'), it.get('id'), it.get('val')
        if not isinstance(col, str) or col not in COLS:
            return None
        if not isinstance(doc_id, str) or not ID_RE.fullmatch(doc_id):
            return None
        if value is not None and not isinstance(value, dict):
            return None
        try:
            vbytes = encode(value) if value is not None else b'null'
        except ValueError:
            return None
        out.append((col, doc_id, value, vbytes))
    return out


# ===========================================================================
# Listeners
# ===========================================================================

class Server(ThreadingHTTPServer):
    """IPv4 on every interface, one daemon thread per connection."""

    daemon_threads = True
    allow_reuse_address = os.name != 'nt'
    # Every device of the hall reconnects at once after a restart or a Wi-Fi
    # drop; a short accept queue would turn that into seconds of SYN retries.
    request_queue_size = 128

    def server_bind(self):
        if os.name == 'nt' and hasattr(socket, 'SO_EXCLUSIVEADDRUSE'):
            # Windows lets a second program share a reusable port: refuse that.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_EXCLUSIVEADDRUSE, 1)
        super().server_bind()

    def handle_error(self, request, client_address):
        # A client that went away is no news; anything else is ours to see.
        if isinstance(sys.exc_info()[1], OSError):
            return
        super().handle_error(request, client_address)


HANDSHAKE_SECONDS = 15


class SecureServer(Server):
    """The secure listener: it only accepts; each connection's own thread does
    the handshake, so a silent device holds up no one else."""

    quiet = True   # errors of its requests stay off the console

    def __init__(self, address, handler, context):
        self.context = context
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        try:
            request.settimeout(HANDSHAKE_SECONDS)
            conn = self.context.wrap_socket(request, server_side=True)
        except (OSError, ValueError):
            return   # refused certificate, silence or noise: just close
        try:
            conn.settimeout(None)
            self.RequestHandlerClass(conn, client_address, self)
        finally:
            conn.close()

    def handle_error(self, request, client_address):
        pass


def start_tls():
    """Starts the secure listener on SPORT; returns whether it runs."""
    try:
        import ssl
        cert, key = cert_files()
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        httpd = SecureServer(('0.0.0.0', SPORT), Handler, context)
    except Exception as e:
        say('Защищённый адрес для камер пультов не запустился (%s). '
            'Видео пишет только этот компьютер.' % e)
        return False
    threading.Thread(target=httpd.serve_forever, name='secure', daemon=True).start()
    return True


# ===========================================================================
# Main
# ===========================================================================

def console_text(addrs):
    lines = ['Тавлора: сервер зала запущен. Не закрывайте это окно.', '',
             'На этом компьютере откройте в браузере:  http://localhost:%d' % PORT]
    if addrs:
        lines += ['', 'На пультах, табло и телевизорах в этой же сети Wi-Fi откройте:']
        lines += ['    http://%s:%d' % (a, PORT) for a in addrs]
        if TLS_ON:
            lines += ['', 'Пульты ковров с видеозаписью открывайте по защищённому адресу (QR-код в программе):']
            lines += ['    https://%s:%d' % (a, SPORT) for a in addrs]
            lines += ['  При первом открытии браузер предупредит о сертификате: «Дополнительно» → «Перейти».']
    else:
        lines += ['', 'Компьютер не подключён к сети. Подключите его к Wi-Fi или роутеру зала и перезапустите.']
    lines += ['', 'Данные турнира сохраняются в файл ' + os.path.basename(DATA_FILE) + ' рядом с программой.',
              'История соревнований — в папке arhiv/sorevnovaniya, видео схваток — в arhiv/video '
              '(хранится %d дней).' % VIDEO_DAYS,
              'Чтобы остановить сервер, закройте окно или нажмите Ctrl+C.']
    return '\n'.join(lines)


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def main(argv):
    global TLS_ON
    read_command_line(argv)
    STORE.load()
    # The loaded tournament is long-lived: keep the cycle collector from
    # walking all of it again and again (it is still freed when replaced).
    gc.collect()
    gc.freeze()
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.reconfigure(encoding='utf-8', errors='replace')
        except (AttributeError, ValueError, OSError):
            pass
    try:
        httpd = Server(('0.0.0.0', PORT), Handler)
    except OSError:
        say('Порт %d занят. Закройте другую копию программы или запустите: python server.py 8092' % PORT)
        sys.exit(1)
    TLS_ON = bool(start_tls())
    threading.Thread(target=STORE.saver, name='saver', daemon=True).start()
    threading.Thread(target=video_cleaner, name='cleaner', daemon=True).start()
    say(console_text(addresses()))
    for name in ('SIGTERM', 'SIGHUP', 'SIGBREAK'):
        if hasattr(signal, name):
            # Closing the window or stopping the service: save like Ctrl+C does.
            signal.signal(getattr(signal, name), _interrupt)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        # A last save of what the saver has not written yet.
        try:
            STORE.save()
        except Exception:
            pass


if __name__ == '__main__':
    main(sys.argv)
