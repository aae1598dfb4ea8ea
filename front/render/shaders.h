/*
 * Holds the GLSL source of the world and UI programs, a vertex and a fragment stage for each. The
 * attribute locations are a contract with the C++ side: the world pass feeds 0, 1 and 8 from a
 * mesh's vertices, and 2 to 7, 9 and 10 once per instance. Each vertex stage hands its results on
 * through outputs that its fragment stage declares again with the same name and type, so both must
 * change together. The world's uniforms are looked up by name, and setting one whose name no
 * longer matches does nothing.
 */
#pragma once
// The renderer's two programs, in GLSL ES 3.00 so that a WebGL2 page runs them unchanged.

namespace sortie::shaders {

// Primitives, one instance per model: a model matrix, a colour (its alpha for see-through ones),
// a glow, where its picture lies in the sprite atlas (the white block for none) and whether it is
// a round spark rather than a picture.
inline constexpr const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
layout(location = 6) in vec4 a_color;
layout(location = 7) in float a_emission;
layout(location = 8) in vec2 a_uv;
layout(location = 9) in vec4 a_picture;  // atlas corner at the picture's (0, 0), then its extent
layout(location = 10) in float a_spark;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out float v_emission;
out vec2 v_atlas;
out vec2 v_uv;
out float v_spark;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // For a rotation times a scale the inverse transpose is the matrix itself over the squared
    // scale: no per-vertex inverse.
    vec3 s2 = vec3(dot(a_model0.xyz, a_model0.xyz), dot(a_model1.xyz, a_model1.xyz),
                   dot(a_model2.xyz, a_model2.xyz));
    v_normal = mat3(model) * (a_normal / max(s2, vec3(1e-8)));
    v_world = world.xyz;
    v_color = a_color;
    v_emission = a_emission;
    v_atlas = a_picture.xy + a_picture.zw * a_uv;
    v_uv = a_uv;
    v_spark = a_spark;
    gl_Position = u_view_projection * world;
}
)";

// A surface facing straight up (n.y = 1) gets all of u_sky, one facing down all of u_ground, a
// wall half of each. u_sun_direction is the way the light travels, hence the minus sign. A point
// light fades with the square of the range left: halfway out, fade is 0.5 and a quarter of the
// colour remains. A spark at r = 0.5 keeps 0.5 * 0.75 = 0.375 of its alpha. kMaxPointLights must
// agree with the constant that sizes the arrays in WorldPass::set_lights().
inline constexpr const char* kWorldFragment = R"(#version 300 es
precision highp float;
const int kMaxPointLights = 4;
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in float v_emission;
in vec2 v_atlas;
in vec2 v_uv;
in float v_spark;
uniform sampler2D u_sprites;
uniform vec3 u_eye;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform int u_point_count;
uniform vec4 u_point_position_range[kMaxPointLights];
uniform vec3 u_point_color[kMaxPointLights];
uniform vec3 u_fog_color;
uniform vec2 u_fog;  // start distance, 1 / (end - start)
out vec4 o_color;
void main() {
    vec4 base = v_color * texture(u_sprites, v_atlas);
    // A spark is a soft round glow: bright at its heart, gone at the quad's edge.
    float r = length(v_uv - 0.5) * 2.0;
    base.a *= mix(1.0, clamp(1.0 - r, 0.0, 1.0) * (1.0 - r * 0.5), v_spark);
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = mix(u_ground, u_sky, 0.5 + 0.5 * n.y);
    light += u_sun_color * max(dot(n, -u_sun_direction), 0.0);
    for (int i = 0; i < kMaxPointLights; ++i) {
        if (i >= u_point_count) break;
        vec3 to_light = u_point_position_range[i].xyz - v_world;
        float d = length(to_light);
        float fade = clamp(1.0 - d / u_point_position_range[i].w, 0.0, 1.0);
        light += u_point_color[i] * (fade * fade * max(dot(n, to_light / max(d, 1e-4)), 0.0));
    }
    // What glows shows its own colour whatever the light falling on it.
    vec3 lit = mix(base.rgb * light, base.rgb, clamp(v_emission, 0.0, 1.0));
    float f = clamp((distance(v_world, u_eye) - u_fog.x) * u_fog.y, 0.0, 1.0);
    o_color = vec4(mix(lit, u_fog_color, f * f * (3.0 - 2.0 * f)), base.a);
}
)";

// UI quads in framebuffer pixels (origin bottom-left): page 0 samples the sprite atlas (its white
// block for plain colours), page 1 the font atlas's coverage.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_page;
uniform vec2 u_framebuffer;
out vec2 v_uv;
out vec4 v_color;
out float v_page;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_page = a_page;
    gl_Position = vec4(a_position / u_framebuffer * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The page arrives as an interpolated float, so it is compared with 0.5 rather than tested for
// equality. Coverage scales the alpha alone: a text colour with alpha 0.8 under coverage 0.5 comes
// out at 0.4 with its rgb unchanged, which suits blending by source alpha.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_page;
uniform sampler2D u_sprites;
uniform sampler2D u_font;
out vec4 o_color;
void main() {
    // Both are sampled in uniform control flow; the page picks one.
    vec4 picture = texture(u_sprites, v_uv);
    float coverage = texture(u_font, v_uv).r;
    o_color = v_page < 0.5 ? v_color * picture : vec4(v_color.rgb, v_color.a * coverage);
}
)";

}  // namespace sortie::shaders
