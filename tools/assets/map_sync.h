// The level map as Tiled edits it: a button's place is its object's position in Tiled, but the
// game reads the object's integer properties "x" and "y" (its centre, in y-up map units). check
// reports the objects whose two disagree; sync-map writes the properties from the positions.
#pragma once

#include <string>
#include <vector>

#include "engine/tmx.h"

namespace assets {

/// An object of the button group whose position and "x"/"y" properties disagree.
struct MapDisagreement {
  size_t index;  ///< in the group's objects
  std::string name;
  long centreX, centreY;  ///< the object's centre from its position, rounded
  std::string propertyX, propertyY;  ///< what its "x" and "y" properties hold ("" = none)
};

/// The centre of an object from its position (y up): the middle of its box, or the point.
long objectCentreX(const eng::TmxObject& o);
long objectCentreY(const eng::TmxObject& o);

/// Every object of `group` whose rounded centre is not what its "x"/"y" properties say.
std::vector<MapDisagreement> mapDisagreements(const eng::TmxObjectGroup& group,
                                              const std::vector<bool>& hasOwnXY);

/// The rewrite of sync-map on a map's text (`full` names it and anchors its templates): `out`
/// gets the new text (the same text when everything is in step), `changes` one line per object
/// changed. False with `error` set when the map cannot be synced.
bool syncMapText(const std::string& text, const std::string& full, const std::string& groupName,
                 std::string& out, std::vector<std::string>& changes, std::string& error);

/// Rewrites the "x"/"y" properties of every object in the group named `groupName` of the
/// Tiled map `file` from the objects' positions, leaving everything else as it is (the file is
/// replaced atomically, and only when something changed). Prints what it did; returns the exit
/// status (0 done, 2 a map that cannot be read or written).
int syncMap(const std::string& file, const std::string& groupName);

/// Which objects of the group named `groupName` in the map text carry their own "x" and "y"
/// custom properties, in document order (the engine reads an object without them as its
/// corner). Empty when the group is not there.
std::vector<bool> objectsWithOwnXY(const std::string& mapText, const std::string& groupName);

}  // namespace assets
