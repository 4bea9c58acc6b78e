/*
 * Gathers the names of the game's pictures, animations, fonts, particles, sounds and maps into one
 * AssetManifest. The names come from three places: the arrays of sheets and animation files, the
 * goal and blocker tables, and literals written out here. A new row in either table therefore
 * reaches the manifest without an edit, while a name kept as a literal has to be added by hand.
 * Only names are handled: no file is opened or checked, and duplicates stay in. Callers go through
 * assetManifest, which has build fill the lists on the first call.
 */
#include "screens/asset_manifest.h"

#include <cstdio>

#include "board/blocker_kinds.h"
#include "board/goal_kinds.h"
#include "screens/AssetList.h"

namespace screens {

namespace {

// The format must hold exactly one int conversion. A result longer than 63 characters is cut short
// without an error, so keep the patterns brief.
std::string fmt(const char* f, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, n);
  return buf;
}

// Lists set by a braced assignment lose whatever they held before, so the loops that append to
// animations, images and sounds must stay below those assignments.
AssetManifest build() {
  AssetManifest m;
  // The same two folders that configureEngine appends to the engine's search paths; change both
  // together.
  m.searchPaths = {"res", "res/panelccs"};
  for (const char* s : kSpriteSheets) m.sheets.push_back(s);
  for (const char* a : kAnimationFiles) m.animationFiles.push_back(a);

  // Candies, specials, blockers and effects by the formats the board builds their names with.
  const char* colours[] = {"green", "yellow", "purple", "blue", "red"};
  // Colour names are indexed from 0 and the pictures from 1: k = 1 adds simple1.png and green.png,
  // k = 5 adds simple5.png and red.png. Raising the limit needs another entry in colours, or the
  // index runs past its end.
  for (int k = 1; k <= 5; ++k) {
    m.frames.push_back(fmt("simple%d.png", k));
    m.frames.push_back(fmt("row%d.png", k));
    m.frames.push_back(fmt("column%d.png", k));
    m.frames.push_back(fmt("tandl_%d.png", k));
    m.frames.push_back(std::string(colours[k - 1]) + ".png");
  }
  m.frames.push_back("12.png");
  for (int k = 6; k <= 8; ++k) m.frames.push_back(fmt("special_%d.png", k));
  // The goal counters' icons and every blocker kind's pictures, from their tables.
  for (const goal::GoalKind& g : goal::kGoalKinds) m.frames.push_back(g.icon);
  // Both ends are included: codes 3 to 5 would add three pictures, and a last code below the first
  // adds none.
  for (const board::BlockerKind& kind : board::blockerKinds())
    for (int code = kind.firstDrawn(); code <= kind.lastDrawn(); ++code)
      m.frames.push_back(kind.pictureOf(code));
  for (int mask = 1; mask <= 14; ++mask) m.frames.push_back(fmt("tile_%d.png", mask));
  for (int e = 0; e <= 2; ++e) m.frames.push_back(fmt("explosion%d.png", e));
  for (const char* n :
       {"tile.png", "tile2.png", "collect.png", "defaultsprite.png", "nomorematch.png",
        "hint_3.png", "hint_4.png", "hint_5.png", "hint_tl.png", "movebonus.png", "good.png",
        "perfect.png", "excellent.png", "delicious.png", "sugarrush.png", "whoops.png", "win_panel.png", "target_home.png",
        "target_next.png", "target_retry.png", "newtarget.png", "newscoregl.png",
        "newtargetgl.png"})
    m.frames.push_back(n);

  m.animations = {"match5", "match5glow", "default"};
  // A kind without a hit animation holds null here, which must not enter the list as a name.
  for (const board::BlockerKind& kind : board::blockerKinds())
    if (kind.hitAnimation) m.animations.push_back(kind.hitAnimation);

  m.images = {"arrow.png", "arrw.png", "black.png", "ribbon.png",
              "lvlComp.png", "lvlFail.png", "vdpanel.png", "watchvideo.png", "vdclose.png",
              "setting.png", "privacypolicy.png", "loading_page_barfill.png",
              "res/loading_page.jpg", "res/title.png", "res/loading_page_bar.png",
              "res/lower.png", "res/upper.png", "res/nice.png", "res/targetpanel.png",
              "res/star_left.png", "res/star_mid.png", "res/star_right.png", "res/soundon.png",
              "res/soundoff.png", "res/ratebtn1.png", "res/bgs/portrait/targetm.png",
              "res/bgs/portrait/scorem.png", "bgs/portrait/12.jpg", "bgs/lockedstar.png",
              "bgs/star.png", "Sprites/btn.png", "Sprites/lockedbtn.png",
              "res/particle/effect1.png", "res/particle/effect2.png", "res/particle/effect3.png",
              "res/plusfive.png", "res/card.png", "res/pause.png", "res/musicon.png",
              "res/musicoff.png", "res/button_blue.png", "res/button_green.png",
              "res/button_orange.png"};
  // The numbers are listed singly because they have a gap, 9 to 11. Negative ones keep their sign,
  // as in res/sprite/-2.png.
  for (int k : {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 12}) m.images.push_back(fmt("res/sprite/%d.png", k));
  for (int n = 0; n <= 3; ++n) m.images.push_back(fmt("Sprites/star%d.png", n));
  for (int kind = 0; kind <= 5; ++kind) {
    m.frames.push_back(fmt("points70_%d.png", kind));
    m.frames.push_back(fmt("points120_%d.png", kind));
  }
  for (const char* n : {"map_marker.png", "map_startotal.png", "map_worldheader.png", "map_topbar.png"})
    m.frames.push_back(n);
  for (int i = 1; i <= 13; ++i) {
    m.images.push_back(fmt("Sprites/%d.jpg", i));
  }
  // The game background carried on into the bars of a wide window.
  for (const char* side : {"bgs/portrait/12left.jpg", "bgs/portrait/12right.jpg",
                           "res/loading_sides.jpg", "Sprites/sides1-7.jpg",
                           "Sprites/sides8-13.jpg"})
    m.images.push_back(side);

  // Each font is paired with a string of characters; the sets differ, and only the one for
  // body.fnt has the whole alphabet.
  m.fonts = {{"res/assests/score.fnt", "0123456789 +-%:/.,!?ABCXYZabcxyz"},
             {"Sprites/panelfont-export.fnt", "0123456789"},
             {"res/assests/body.fnt",
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?'-+()/"}};

  m.particles = {"bgs/particle_texture.plist",
                 "defaultParticle.plist",
                 "res/particle/play_effect_hecheng.plist",
                 "res/particle/special2.plist",
                 "res/particle/green.plist",
                 "res/particle/yellow.plist",
                 "res/particle/purple.plist",
                 "res/particle/blue.plist",
                 "res/particle/red.plist",
                 "res/particle2.plist",
                 "res/particle/Toast_Firework.plist",
                 "res/particle/Ceremony_Firework.plist"};

  m.sounds = {"sound/no_match.ogg",         "sound/match2.wav",
              "sound/bombexplode.ogg",      "sound/match5.ogg",
              "sound/objectcollect.ogg",    "sound/specialgenrate.ogg",
              "res/sound/final star 1.ogg", "res/sound/final star 2.ogg",
              "res/sound/final star 3.ogg", "res/sound/menu.ogg"};
  for (const board::BlockerKind& kind : board::blockerKinds())
    if (kind.sound) m.sounds.push_back(kind.sound);

  m.maps = {"Sprites/untitled.tmx"};
  m.mapObjectGroup = "Object Layer 1";
  // A fixed number, not counted from the map, so it must be changed by hand when the map's levels
  // change.
  m.mapLevels = 192;
  return m;
}

}  // namespace

const AssetManifest& assetManifest() {
  // Built once and kept until the program ends, so callers may hold the reference.
  static const AssetManifest manifest = build();
  return manifest;
}

}  // namespace screens
