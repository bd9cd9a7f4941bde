// Bindings of the pair searches. Every argument is positional; the interpreter
// lock is released for the whole search and the roots come back as a list.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <vector>

#include "events/pair_searches.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace {

using EvaluatorHandle = std::shared_ptr<IEvaluator>;

}  // namespace

void register_find_aspects_to_longitude(py::module_& m) {
    m.def("find_aspects_to_longitude",
          [](const EvaluatorHandle& target, const EvaluatorHandle& observer, double longitude,
             double aspect, double jd_start, double jd_end, double step) {
              std::vector<double> roots;
              {
                  py::gil_scoped_release release;
                  roots = find_aspects_to_longitude(target, observer, longitude, aspect,
                                                    jd_start, jd_end, step);
              }
              return roots;
          });
}

void register_pair_searches(py::module_& m) {
    m.def("find_conjunctions",
          [](const EvaluatorHandle& target1, const EvaluatorHandle& target2,
             const EvaluatorHandle& observer, double jd_start, double jd_end, double step) {
              std::vector<double> roots;
              {
                  py::gil_scoped_release release;
                  roots = find_conjunctions(target1, target2, observer, jd_start, jd_end, step);
              }
              return roots;
          });
    m.def("find_aspects",
          [](const EvaluatorHandle& target1, const EvaluatorHandle& target2,
             const EvaluatorHandle& observer, double aspect, double jd_start, double jd_end,
             double step) {
              std::vector<double> roots;
              {
                  py::gil_scoped_release release;
                  roots = find_aspects(target1, target2, observer, aspect, jd_start, jd_end,
                                       step);
              }
              return roots;
          });
    m.def("find_stations",
          [](const EvaluatorHandle& target, const EvaluatorHandle& observer, double jd_start,
             double jd_end, double step) {
              std::vector<double> roots;
              {
                  py::gil_scoped_release release;
                  roots = find_stations(target, observer, jd_start, jd_end, step);
              }
              return roots;
          });
    m.def("find_ingresses",
          [](const EvaluatorHandle& target, const EvaluatorHandle& observer, double jd_start,
             double jd_end, double step) {
              std::vector<double> roots;
              {
                  py::gil_scoped_release release;
                  roots = find_ingresses(target, observer, jd_start, jd_end, step);
              }
              return roots;
          });
}

}  // namespace tavri::native
