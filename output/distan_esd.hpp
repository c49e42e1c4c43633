// Esds of interatomic distances and bond angles from the esds of the cell and
// of the fractional coordinates, through the work fields of DistanData.
// Serves the distance listing and the CIF geometry loops.
#pragma once
#include "output/distan_data.hpp"

namespace korvane {

// Change of distance when the position deltaFrac points to moves by the
// fractional vector r: (deltaFrac . G . r) / distance.
float DistanceDerivativeAlong(float r1, float r2, float r3);

// cellTerm from deltaFrac, deltaLength, distance, cellEsd (angles in radians)
// and crystalSystem, with the terms of tied cell constants merged.
void ComputeDistanceCellTerms();

// positionTermFirst and positionTermSecond of the current distance; operators
// and atoms are numbered from 1 within the phase, the six positions serve only
// the special-position tests.
void ComputeDistancePositionTerms(int operatorFirst, int operatorSecond, int atomFirst,
                                  int atomSecond, float xFirst, float yFirst, float zFirst,
                                  float xSecond, float ySecond, float zSecond);

// Folds the term of coordinate q into that of p when a special position ties
// the two (equal, or one twice the other, modulo 1).
void CoupleSpecialPositionTerm(float p, float q, float& termP, float& termQ, float sigma,
                               float r1, float r2, float r3);

// Derivatives of cos theta by d1, d2, d3 (o1..o3) and of theta by cos theta
// (o4); o4 = 0 and o1..o3 untouched when sinTheta <= 0.00001.
void ComputeAngleDerivatives(float d1, float d2, float d3, float cosTheta, float sinTheta,
                             float& o1, float& o2, float& o3, float& o4);
float CombineAngleTerm(float o1, float o2, float o3, float o4, float t1, float t2, float t3);

// Esd (Angstrom) of the current distance from central atom i (operator 1) to
// atom j under operator s; deltaFrac = neighbour - central.
float ComputeDistanceEsd(int centralAtom, int neighbourAtom, int neighbourOperator,
                         const std::array<float, 3>& centralPosition,
                         const std::array<float, 3>& neighbourOwnPosition);

// Esd (degrees) of the angle at the central atom between the neighbours of
// records k and l (k written first); deltaFrac = position of l - position of k,
// distance = d3.
float ComputeAngleEsd(const DistanceRecord& k, const DistanceRecord& l, float d3,
                      float cosTheta, float sinTheta);

// Sum over p <= q of t(p) t(q) correlation(p,q).
float CorrelatedSquare(const std::array<float, 3>& t);

}  // namespace korvane
