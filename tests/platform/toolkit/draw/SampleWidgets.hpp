#pragma once

#include <string>
#include <vector>

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/View.hpp"

// Sample widgets that exercise what the toolkit draws: a list widget with a header, buttons and rows,
// launcher tiles with a gradient and symbols, and cards with container-relative shapes.
struct SampleWidget {
    std::string name;
    toolkit::View view;
    toolkit::EnvironmentValues environment;
};

// The samples drawn as reference images, each in its family, scheme and rendering mode.
std::vector<SampleWidget> sampleWidgets();

// A list widget of the medium family with `rows` rows whose titles are `title` (the benchmark's tree).
toolkit::View listWidget(int rows, const std::string& title);

// Where the samples' bundle resources (fonts, images) were assembled by the build.
std::string sampleResourcesDirectory();
