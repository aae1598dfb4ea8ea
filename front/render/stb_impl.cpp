// stb's image reader and writer, compiled here once. Found as system headers, so their warnings
// stay out of ours. PNG is all the game ships; the other readers stay out of the executable.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "front/render/stb.h"
