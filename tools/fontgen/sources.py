"""The font files the glyphs are rasterized from. The tables are reproducible only with
exactly these files and this FreeType, so every one is checked before anything is drawn."""

import hashlib
import subprocess
from dataclasses import dataclass

import freetype


@dataclass(frozen=True)
class FontSource:
    key: str
    package: str
    version: str
    path: str
    face_index: int
    sha256: str
    licence: str


SOURCES = {
    s.key: s for s in (
        FontSource('arabic', 'fonts-noto-ui-core', '20201225-1',
                   '/usr/share/fonts/truetype/noto/NotoSansArabicUI-Bold.ttf', 0,
                   'ef5d9ce3d5b20a83bdc156ef48edc1e159322ada95ebacc133476c92f0bd102a',
                   'SIL Open Font License 1.1'),
        FontSource('cjk', 'fonts-noto-cjk', '1:20220127+repack1-1',
                   '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc', 0,
                   'b76b0433203017ca80401b2ee0dd69350349871c4b19d504c34dbdd80541690a',
                   'SIL Open Font License 1.1'),
        FontSource('latin', 'fonts-dejavu-core', '2.37-6',
                   '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', 0,
                   '0d977336a6d5fba34eab8e3199eb218327161b5143749f802982c2bc34df0c96',
                   'Bitstream Vera Fonts licence; DejaVu changes public domain'),
        FontSource('box', 'fonts-dejavu-core', '2.37-6',
                   '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf', 0,
                   '0f5db4f1749979d961019838b160bec74abdf7f9eca69553fe1aa856bbff49a4',
                   'Bitstream Vera Fonts licence; DejaVu changes public domain'),
        FontSource('unifont', 'fonts-unifont', '1:15.0.01-2',
                   '/usr/share/fonts/opentype/unifont/unifont.otf', 0,
                   'db1960227adcb14640063e7384fdcd2867aaf819d9ca4866bca289d4db9a9f67',
                   'SIL Open Font License 1.1 (dual-licensed with GPL-2+ and the font '
                   'embedding exception; used under the OFL)'),
    )
}

# The rasterizer decides every dot, so its version is pinned like the fonts.
RASTERIZER = ('libfreetype6', '2.12.1+dfsg-5+deb12u4')
BINDING = ('python3-freetype', '2.3.0-3')


def installed_version(package):
    result = subprocess.run(['dpkg-query', '-W', '-f', '${Version}', package],
                            capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def sha256_of(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def verify():
    """Raises SystemExit naming every package or file that differs from the pinned ones."""
    problems = []
    packages = {s.package: s.version for s in SOURCES.values()}
    packages.update(dict([RASTERIZER, BINDING]))
    for package, version in sorted(packages.items()):
        found = installed_version(package)
        if found != version:
            problems.append('%s: need version %s, found %s' % (package, version, found or 'none'))
    for source in SOURCES.values():
        try:
            digest = sha256_of(source.path)
        except OSError as error:
            problems.append('%s: %s' % (source.path, error))
            continue
        if digest != source.sha256:
            problems.append('%s: sha256 %s, expected %s' % (source.path, digest, source.sha256))
    if problems:
        raise SystemExit('fontgen: the inputs differ from the pinned ones:\n  ' +
                         '\n  '.join(problems))


def open_face(key):
    source = SOURCES[key]
    return freetype.Face(source.path, source.face_index)
