#!/usr/bin/env python3
"""The editor module's copy of the asset pack: bot_pack.py PACK OUT STAMP.

The module plays the level bot on the headless game, which never draws: of a picture it reads
only the first 4096 bytes, for its size (the renderer alone decodes pixels). So each picture
whose size lies in those bytes is cut to them, and every other file is copied whole. The copy
is a tenth of the pack, which every bot worker of the page loads. A picture whose header lies
further in (the headless game would then read the whole file) is kept whole, so the game sees
exactly what it sees in the full pack. STAMP is rewritten only when the copy's content changed,
so the module is linked again exactly then.
"""
import hashlib
import os
import shutil
import sys

HEAD = 4096  # what the headless game reads of a picture first (platform/engine/texture.cpp)


def png_head_fits(data):
    # The size is in IHDR, which the format puts first, right after the signature.
    return data[:8] == b'\x89PNG\r\n\x1a\n' and data[12:16] == b'IHDR'


def jpeg_head_fits(data):
    # The JPEG header read goes marker by marker to the start of scan: all of it must be inside.
    if data[:2] != b'\xff\xd8':
        return False
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            return False
        marker = data[pos + 1]
        if marker == 0xFF:
            pos += 1
            continue
        length = (data[pos + 2] << 8) | data[pos + 3]
        end = pos + 2 + length
        if marker == 0xDA:
            return end <= HEAD
        pos = end
    return False


def copy_file(src, dst):
    with open(src, 'rb') as f:
        data = f.read()
    lower = src.lower()
    if len(data) > HEAD and ((lower.endswith('.png') and png_head_fits(data)) or
                             (lower.endswith(('.jpg', '.jpeg')) and jpeg_head_fits(data[:HEAD]))):
        data = data[:HEAD]
    with open(dst, 'wb') as f:
        f.write(data)
    return data


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: bot_pack.py PACK OUT STAMP')
    pack, out, stamp = sys.argv[1:]
    if not os.path.isdir(pack):
        sys.exit(f'bot_pack.py: no asset pack at {pack}')
    shutil.rmtree(out, ignore_errors=True)
    digest = hashlib.sha256()
    for root, dirs, files in os.walk(pack):
        dirs.sort()
        rel = os.path.relpath(root, pack)
        os.makedirs(os.path.join(out, rel), exist_ok=True)
        for name in sorted(files):
            data = copy_file(os.path.join(root, name), os.path.join(out, rel, name))
            digest.update(os.path.join(rel, name).encode() + b'\0' + hashlib.sha256(data).digest())
    text = digest.hexdigest() + '\n'
    try:
        with open(stamp) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(stamp, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    main()
