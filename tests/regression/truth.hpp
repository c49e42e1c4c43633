// The truth of a regression case (its truth.json): the values its pattern was
// calculated from under the names the judge checks, with their tolerances,
// and the counting statistics of the pattern. Read with a small JSON reader
// that takes the whole of JSON (objects, lists, numbers, texts, true, false,
// null) but no more.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::regression {

// One JSON value.
struct Json {
    enum class Kind { Null, Flag, Number, Text, List, Object };
    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;                              // of a list
    std::vector<std::pair<std::string, Json>> members;    // of an object, in file order
    // The member called name of an object; nullptr when there is none.
    const Json* Member(std::string_view name) const;
};

// The value text holds; nullopt, with the reason and its offset in error,
// when it is not one JSON value.
std::optional<Json> ParseJson(std::string_view text, std::string& error);

// How far a value may lie from its truth besides its e.s.d.s: nothing, a
// share of the true value (["rel", x]) or an amount (["abs", x]).
struct Tolerance {
    enum class Kind { None, Relative, Absolute };
    Kind kind = Kind::None;
    double amount = 0;
    // True when value lies within the tolerance of truth.
    bool Holds(double value, double truth) const;
};

// One value the judge checks: "p1.a", "p1.O1.x", "zero", "bkg3", "ax1",
// "p1.FWHM@30" (degrees two-theta) ...
struct Check {
    std::string name;
    double truth = 0;
    Tolerance tolerance;
};

struct Truth {
    std::vector<Check> checks;   // in file order
    int points = 0;              // N: the points refined
    double sumWeightedSquares = 0;   // sum of w y^2 over them
    // The counting expectation sqrt(N - P) / sqrt(sum w y^2) of a run with
    // refined parameters, in per cent (as Rwp is written).
    double ExpectedRwp(int refined) const;
    // The check called name; nullptr when there is none.
    const Check* Find(std::string_view name) const;
};

// The truth a truth.json holds; nullopt with the reason in error when the
// text is not JSON or lacks checks, n_points or sum_w_y2.
std::optional<Truth> ReadTruth(std::string_view json, std::string& error);

}  // namespace korvane::regression
