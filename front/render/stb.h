#pragma once
// stb's image reader and writer, as the renderer uses them (their code is compiled once, in
// stb_impl.cpp).

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
