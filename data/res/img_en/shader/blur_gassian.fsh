#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;
void main() {
    vec4 sum = vec4(0.0);
    float count = 0.0;
    vec2 unit = 1.0 / resolution;
    float step = blurRadius / sampleNum;
    for (float x = -blurRadius; x <= blurRadius; x += step) {
        for (float y = -blurRadius; y <= blurRadius; y += step) {
            sum += texture2D(CC_Texture0, v_texCoord + vec2(x, y) * unit);
            count += 1.0;
        }
    }
    gl_FragColor = sum / count * v_fragmentColor;
}
