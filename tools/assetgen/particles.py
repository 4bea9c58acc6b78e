"""Particle systems as XML property lists in the common particle-designer layout.

Each system names its texture by a file next to the .plist (the usual convention) and also
embeds it (gzip + base64 PNG, "textureImageData") so a loader that prefers either finds it.
Bursts have a finite duration and end by themselves; only the two lasting sparkles (the
wrapped-candy fuse and the result-panel buttons) run until their node goes.
"""
import base64
import gzip

from candies import COLOURS, NAMES
from common import lighten, png_bytes
from sheets import plist

GL_ONE = 1
GL_ONE_MINUS_SRC_ALPHA = 771

NORMAL = (GL_ONE, GL_ONE_MINUS_SRC_ALPHA)
ADDITIVE = (GL_ONE, GL_ONE)


def system(texture_name, texture_png, *, gravity_mode=True, max_particles=40, duration=0.2,
           life=0.6, life_var=0.2, angle=90.0, angle_var=180.0, speed=150.0, speed_var=40.0,
           gravity=(0.0, 0.0), radial=0.0, radial_var=0.0, tangential=0.0, tangential_var=0.0,
           start_size=20.0, start_size_var=6.0, end_size=4.0, end_size_var=2.0,
           start=(1, 1, 1, 1), start_var=(0, 0, 0, 0), finish=(1, 1, 1, 0),
           finish_var=(0, 0, 0, 0), rot_start=0.0, rot_start_var=0.0, rot_end=0.0,
           rot_end_var=0.0, pos_var=(0.0, 0.0), max_radius=0.0, max_radius_var=0.0,
           min_radius=0.0, rotate_per_second=0.0, rotate_per_second_var=0.0, blend=NORMAL):
    d = {
        "configName": texture_name.rsplit(".", 1)[0],
        "emitterType": 0 if gravity_mode else 1,
        "maxParticles": int(max_particles),
        "duration": float(duration),
        "emissionRate": float(max_particles / max(life, 0.01)),
        "particleLifespan": float(life),
        "particleLifespanVariance": float(life_var),
        "angle": float(angle),
        "angleVariance": float(angle_var),
        "speed": float(speed),
        "speedVariance": float(speed_var),
        "gravityx": float(gravity[0]),
        "gravityy": float(gravity[1]),
        "radialAcceleration": float(radial),
        "radialAccelVariance": float(radial_var),
        "tangentialAcceleration": float(tangential),
        "tangentialAccelVariance": float(tangential_var),
        "startParticleSize": float(start_size),
        "startParticleSizeVariance": float(start_size_var),
        "finishParticleSize": float(end_size),
        "finishParticleSizeVariance": float(end_size_var),
        "rotationStart": float(rot_start),
        "rotationStartVariance": float(rot_start_var),
        "rotationEnd": float(rot_end),
        "rotationEndVariance": float(rot_end_var),
        "sourcePositionx": 0.0,
        "sourcePositiony": 0.0,
        "sourcePositionVariancex": float(pos_var[0]),
        "sourcePositionVariancey": float(pos_var[1]),
        "maxRadius": float(max_radius),
        "maxRadiusVariance": float(max_radius_var),
        "minRadius": float(min_radius),
        "minRadiusVariance": 0.0,
        "rotatePerSecond": float(rotate_per_second),
        "rotatePerSecondVariance": float(rotate_per_second_var),
        "blendFuncSource": blend[0],
        "blendFuncDestination": blend[1],
        "textureFileName": texture_name,
        "textureImageData": base64.b64encode(gzip.compress(texture_png, 9, mtime=0)).decode(),
    }
    for prefix, c in (("startColor", start), ("startColorVariance", start_var),
                      ("finishColor", finish), ("finishColorVariance", finish_var)):
        for ch, v in zip(("Red", "Green", "Blue", "Alpha"), c):
            d[prefix + ch] = float(v)
    return plist(dict(sorted(d.items())))


def make(textures):
    """textures: {"orb": PIL image, "twinkle": PIL image}. Returns {path: bytes}."""
    orb = png_bytes(textures["orb"])
    twinkle = png_bytes(textures["twinkle"])
    out = {}
    for k, name in NAMES.items():
        c = lighten(COLOURS[k], 0.25)
        out["res/particle/%s.plist" % name] = system(
            "effect1.png", orb, max_particles=40, duration=0.12, life=0.55, life_var=0.15,
            speed=250, speed_var=80, gravity=(0, -500), start_size=32, start_size_var=8,
            end_size=6, start=(*c, 0.95), start_var=(0.08, 0.08, 0.08, 0.0), finish=(*c, 0.0))
    out["res/particle/play_effect_hecheng.plist"] = system(
        "effect2.png", twinkle, gravity_mode=False, max_particles=30, duration=0.35, life=0.5,
        life_var=0.15, angle=0, angle_var=180, start_size=22, start_size_var=6, end_size=4,
        start=(1, 0.92, 0.55, 0.9), start_var=(0, 0.08, 0.2, 0.1), finish=(1, 1, 1, 0),
        max_radius=70, max_radius_var=10, min_radius=0, rotate_per_second=180,
        rotate_per_second_var=40, blend=ADDITIVE)
    out["res/particle/special2.plist"] = system(
        "effect2.png", twinkle, max_particles=24, duration=0.15, life=1.0, life_var=0.2,
        angle=0, angle_var=180, speed=160, speed_var=20, radial=-100, start_size=18,
        start_size_var=4, end_size=2, rot_end=180, rot_end_var=90, start=(1, 0.97, 0.8, 0.8),
        finish=(1, 0.85, 0.4, 0.0), blend=ADDITIVE)
    out["res/particle/Toast_Firework.plist"] = system(
        "effect1.png", orb, max_particles=80, duration=0.1, life=1.0, life_var=0.3, angle=90,
        angle_var=180, speed=300, speed_var=60, gravity=(0, -250), start_size=20,
        start_size_var=6, end_size=4, start=(1, 0.7, 0.3, 0.85), start_var=(0, 0.3, 0.3, 0.1),
        finish=(1, 0.5, 0.2, 0.0), blend=ADDITIVE)
    out["res/particle/Ceremony_Firework.plist"] = system(
        "effect2.png", twinkle, max_particles=120, duration=0.15, life=1.5, life_var=0.5,
        angle=90, angle_var=180, speed=380, speed_var=80, gravity=(0, -300), start_size=24,
        start_size_var=8, end_size=4, rot_end=360, rot_end_var=180,
        start=(0.75, 0.6, 0.75, 0.85), start_var=(0.25, 0.4, 0.25, 0.1),
        finish=(1, 1, 1, 0.0), blend=ADDITIVE)
    # Systems outside res/particle carry their own copy of the texture beside them.
    out["res/defaultParticle.plist"] = system(
        "defaultParticle.png", twinkle, duration=-1, max_particles=12, life=0.5, life_var=0.2,
        angle=90, angle_var=40, speed=40, speed_var=15, gravity=(0, -60), start_size=10,
        start_size_var=3, end_size=2, start=(1, 0.85, 0.35, 0.8), finish=(1, 0.5, 0.1, 0.0),
        blend=ADDITIVE)
    out["res/defaultParticle.png"] = twinkle
    out["res/bgs/particle_texture.plist"] = system(
        "particle_texture.png", twinkle, max_particles=40, duration=0.3, life=0.6, life_var=0.2,
        speed=120, speed_var=40, gravity=(0, -150), start_size=16, start_size_var=6, end_size=2,
        start=(1, 0.9, 0.4, 0.85), start_var=(0, 0.1, 0.2, 0.1), finish=(1, 1, 0.7, 0.0),
        blend=ADDITIVE)
    out["res/bgs/particle_texture.png"] = twinkle
    out["res/particle2.plist"] = system(
        "particle2.png", twinkle, duration=-1, max_particles=10, life=1.0, life_var=0.3,
        speed=30, speed_var=10, pos_var=(60, 60), start_size=18, start_size_var=6, end_size=0,
        rot_end=90, rot_end_var=45, start=(1, 1, 0.9, 0.7), finish=(1, 1, 1, 0.0),
        blend=ADDITIVE)
    out["res/particle2.png"] = twinkle
    return out
