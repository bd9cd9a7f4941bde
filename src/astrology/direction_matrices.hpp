// Speculum points and primary directions between them: the under-pole arcs
// (Regiomontanus or Topocentric pole of the significator) and the Placidian
// mundane arcs of one significator and promissor pair, as (direct, converse),
// and the same two over every ordered pair of a list of points as N x N
// matrices, filled by an OpenMP parallel loop over rows. The arcs are those
// of astrology/direction_arcs.hpp.
//
// Angles are degrees. The matrices read their points, latitude and letter
// only; each row has one writer and no lock is taken; with 4 points or
// fewer, and in a child made by fork() (astrology/thread_team.hpp), the same
// row loop runs on the calling thread. Results do not depend on the number
// of threads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavri::native {

// One point of a speculum.
struct NativeSpeculumPoint {
    std::string name;    // label, read by no computation
    double lon = 0.0;    // ecliptic longitude, carried for the caller
    double lat = 0.0;    // ecliptic latitude, carried for the caller
    double ra = 0.0;     // right ascension
    double dec = 0.0;    // declination
    double ha = 0.0;     // hour angle, westward from the upper meridian
    double dsa = 0.0;    // diurnal semi-arc
    double nsa = 0.0;    // nocturnal semi-arc
    bool upper = true;   // above the horizon
    double f = 0.0;      // Placidian temporal fraction
    bool is_eastern = false;  // in the eastern half of the sky
};

// Direct and converse arc, degrees in [0, 360). Trivial, so that a matrix's
// storage is not filled before its parallel loop writes it (the first touch
// of its pages then happens on the threads, not serially).
struct DirectionArcPair {
    double direct;
    double converse;
};

// Entry [i][j] (significator i, promissor j) at pairs[i * size + j]; the
// diagonal is (0, 0). Every entry is written by the matrix functions.
struct DirectionArcMatrix {
    std::size_t size = 0;
    std::unique_ptr<DirectionArcPair[]> pairs;
};

// n * n, the number of entries of a matrix of n points. Throws std::bad_alloc
// when the product does not fit in std::size_t: no storage could hold it, and
// a wrapped count would give storage that the row loops write past.
std::size_t direction_matrix_entry_count(std::size_t n);

// Throws std::invalid_argument "Primary direction method code cannot be
// empty" for an empty method.
void require_direction_method_code(std::string_view method);

// The under-pole method letter, the first character of method: C, M and R
// (the Regiomontanus pole, identical results) or T (the Topocentric pole).
// Throws std::invalid_argument "Primary direction method code cannot be
// empty", or "Unknown under-pole method code: " followed by the first
// character.
char under_pole_method_letter(std::string_view method);

// The Placidian converse letter: the first character of converse_mode, T
// when it is empty. N and n make the converse 360 minus the direct arc;
// every other letter the role-swapped mundane arc.
char placidian_converse_letter(std::string_view converse_mode);

// Under-pole (direct, converse) of significator sig and promissor prom: the
// direct arc under sig's pole with sig's eastern flag, the converse with the
// roles exchanged; evaluated as sig's pole, direct arc, prom's pole,
// converse arc. method is a letter of under_pole_method_letter. Throws the
// first failure met, as direction_arcs.hpp states each one, and
// std::invalid_argument "Unknown under-pole method code: " for any other
// letter.
DirectionArcPair under_pole_pair_arcs(const NativeSpeculumPoint& sig,
                                      const NativeSpeculumPoint& prom, double geo_lat,
                                      char method);

// Placidian (direct, converse): direct = placidian_mundane_arc(sig.f,
// prom.ha, prom.dsa, prom.nsa); converse = normalize_degrees(360 - direct)
// for converse letter N or n, otherwise the same arc with the roles
// exchanged. Raises nothing.
DirectionArcPair placidian_pair_arcs(const NativeSpeculumPoint& sig,
                                     const NativeSpeculumPoint& prom, char converse);

// under_pole_pair_arcs for every i != j, in parallel over rows when more than
// 4 points are given. No exception leaves the loop: each row records its
// first failure, and after the loop the failure of the lowest failing row is
// thrown (the one a serial evaluation in ascending i, then j, meets first).
// The letter is checked before anything is computed, then the size
// (direction_matrix_entry_count).
DirectionArcMatrix under_pole_arcs_matrix(const std::vector<NativeSpeculumPoint>& points,
                                          double geo_lat, char method);

// placidian_pair_arcs for every i != j, in parallel over rows when more than
// 4 points are given. The size is checked as direction_matrix_entry_count
// does.
DirectionArcMatrix placidian_arcs_matrix(const std::vector<NativeSpeculumPoint>& points,
                                         char converse);

}  // namespace tavri::native
