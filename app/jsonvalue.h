// A value of the JSON report, for the writer and the parts that make its
// objects.
#ifndef ASIOPROBE_APP_JSONVALUE_H
#define ASIOPROBE_APP_JSONVALUE_H

#include <nlohmann/json.hpp>

// The keys stay in the order they were set, so that the document reads in
// report order.
typedef nlohmann::ordered_json JsonValue;

#endif
