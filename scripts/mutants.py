#!/usr/bin/env python3
"""Plants realistic faults one at a time and runs the tests of each fault's own area against it.

For every fault of the sample: replace its text (each text occurs exactly once in its file),
rebuild only the area's test binary in the sanitizer build, run that binary whole up to its first
failure (the image area's suites only, out of the render binary), put the file back, and print KILLED, SURVIVED or
NOBUILD with the failed tests. The last line gives the kill rate. Run it in a clean checkout
with a configured build-test; every file is restored whatever happens.

    python3 scripts/mutants.py [--build DIR] [--only SUBSTRING] [--target BINARY] [--list]
"""
import argparse
import contextlib
import os
import subprocess
import sys

IMAGE_SUITES = ':'.join(s + '*' for s in (
    'BlendableImage', 'ExrMemoryStreams', 'ExrReader', 'ExrWriter', 'FreeImageConversion', 'IesReader', 'ImageBuffer',
    'ImageDecodeFuzz', 'ImageFileBound', 'ImageFormatCheck', 'ImageLibraryMessages', 'ImageSaveJob', 'ImageSaveQueue.',
    'ImageWriteFailures', 'RenderPassCatalogue', 'RenderPassIdSet', 'RenderResult', 'TiffStripCheck', 'ImageSizeClaim'))

# (test binary, file, [(text, replacement), ...], what the fault is)
SAMPLE = [
    ('test_geometry', 'engine/contract/InstanceTransform.cpp', [('m2 * m4 - m0 * m6', 'm0 * m6 - m2 * m4')],
     'instance inverse: a y/z-mixing element of the wrong sign'),
    ('test_geometry', 'engine/contract/InstanceTransform.cpp',
     [('r1.x * (r0.z * r2.y - r0.y * r2.z)', 'r1.x * (r0.y * r2.z - r0.z * r2.y)')],
     'determinant: second cofactor with swapped operands'),
    ('test_geometry', 'engine/geometry/scene/SceneGeometry.cpp', [('c < 2 || p == c)', 'c < 2)')],
     'combined motion samples: the equal-counts term dropped'),
    ('test_geometry', 'engine/geometry/bvh/SahBuilder.cpp', [('split.scale) > split.position', 'split.scale) >= split.position')],
     'SAH partition: bin side off by one'),
    ('test_geometry', 'engine/geometry/bvh/SahBuilder.cpp',
     [('leftCount ? Bvh::halfArea(left) : 0.0f', 'leftCount ? Bvh::halfArea(rightBoxes[k + 1]) : 0.0f')],
     'SAH cost: the left side priced with the right area'),
    ('test_geometry', 'engine/geometry/primitives/CompiledTriangle.cpp',
     [('positions[2]), ub.y - uc.y)', 'positions[2]), ua.y - uc.y)'),
      ('positions[2]), ua.y - uc.y)));', 'positions[2]), ub.y - uc.y)));')],
     'tangent: the two v differences swapped'),
    ('test_geometry', 'engine/geometry/primitives/CompiledTriangle.cpp', [('l02 > l01 && l02 > l12', 'l02 > l01 || l02 > l12')],
     'vertex order: and became or'),
    ('test_geometry', 'engine/geometry/emission/EmissionCdfBuilder.cpp',
     [('portalTotal += s * mesh.portalArea', 'portalTotal += mesh.portalArea')], 'portal area: the instance scale dropped'),
    ('test_geometry', 'engine/geometry/subdivision/Subdivider.cpp',
     [('SubdivisionScheme::loop : SubdivisionScheme::bilinear', 'SubdivisionScheme::bilinear : SubdivisionScheme::loop')],
     'subdivision scheme: loop and bilinear swapped'),
    ('test_geometry', 'engine/shaders/TextureCompilers.cpp',
     [('{2, Operand::Texture, P_TEXTURE1, 0}, {3, Operand::Texture, P_TEXTURE2, 0}};\nconst OperandRow multiplyRows',
       '{2, Operand::Texture, P_TEXTURE2, 0}, {3, Operand::Texture, P_TEXTURE1, 0}};\nconst OperandRow multiplyRows')],
     'mix texture: the two inputs swapped'),
    ('test_geometry', 'engine/shaders/TextureCompilers.cpp',
     [('{2, Operand::Texture, P_MIN, 0}, {3, Operand::Texture, P_MAX, 0}',
       '{2, Operand::Texture, P_MAX, 0}, {3, Operand::Texture, P_MIN, 0}')], 'clamp texture: min and max swapped'),
    ('test_geometry', 'engine/shaders/TextureCompilers.cpp',
     [('{5, Operand::Value, P_OCTAVES, 0},          {6, Operand::Field, P_TURBULENCE, 0x0001}',
       '{5, Operand::Value, P_OCTAVES, 0},          {6, Operand::Field, P_TURBULENCE, 0x0002}')],
     'turbulence: the turbulence flag in the invert bit'),
    ('test_geometry', 'engine/shaders/ImageTextureCompilers.cpp',
     [('system.setWord(entry.index, 6, uint16_t(size.x));', 'system.setWord(entry.index, 6, uint16_t(size.y));')],
     'image texture: the width word holds the height'),
    ('test_geometry', 'engine/shaders/MediumCompilers.cpp',
     [('compileTextureFlagged(entry, P_SCATTERING, d.scattering', 'compileTextureFlagged(entry, P_ABSORPTION, d.absorption')],
     'scattering medium: the scattering word reads the absorption'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/TonemapKernels.cpp',
     [('all(settings.scale[row])', 'all(settings.scale[0])')],
     'tone map, four pixels at once: every channel takes the red white balance'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/CameraRays.cpp',
     [('float(point.eye) * 0.5f * height);', 'float(point.eye) * 0.5f * width);')], 'stereo over-under: eyes split by the width'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/CameraRays.cpp',
     [('2.0f * y / height - 1.0f', '2.0f * y / width - 1.0f')], 'panoramic camera: the row position by the width'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/DeviceScene.cpp',
     [('inv[4] * n.y + inv[7] * n.z', 'inv[4] * n.y + inv[5] * n.z'), ('inv[2] * n.x + inv[5] * n.y', 'inv[2] * n.x + inv[7] * n.y')],
     'instance normal: the y/z elements of the inverse transpose swapped'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/Bsdf.cpp',
     [('(cosI - eta * cosT) / (cosI + eta * cosT)', '(cosI - eta * cosT) / (cosI + cosT)')],
     'Fresnel: the index dropped from the s denominator'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/Bsdf.cpp',
     [('coatReflectance) * schlickWeight(wi.z)', 'coatReflectance) * schlickWeight(wo.z)')],
     'coated diffuse: both weights of the outgoing direction'),
    ('test_project', 'engine/project/RvsReader.cpp', [('readFloatText(pos, end, position.y)', 'readFloatText(pos, end, position.x)')],
     'scene reader: the second position number read into x'),
    ('test_project', 'engine/project/RvsWriter.cpp',
     [("        NumberText::writeFloat(out, item.position().x);", "        NumberText::writeFloat(out, item.position().y);")],
     'scene writer: y written for x'),
    ('test_project', 'engine/project/RvsWriter.cpp', [('if (!inspectable)', 'if (inspectable)')], 'scene writer: the inspectable mark inverted'),
    ('test_project', 'engine/project/RvsReader.cpp', [('item.setCollapseState(collapse);', 'item.setCollapseState(collapse > 0 ? 1 : 0);')],
     'scene reader: the collapse state clamped to a flag'),
    ('test_libraries', 'libraries/LibComp/src/mFastCodecReader.cpp', [('i <= index ? before', 'i < index ? before')],
     'repeat distances: move to front off by one'),
    ('test_libraries', 'libraries/LibComp/src/mFastCodecReader.cpp',
     [('const int lengthContext = std::min(length - 2, 3);', 'const int lengthContext = std::min(length - 2, 2);')],
     'offset buckets: the length context capped one early'),
    ('test_drux', 'libraries/Drux/src/mDruxReader.cpp',
     [('        if (chunkIndex < 0 || size_t(chunkIndex) >= s->chunks.size())\n        {\n            atEnd_ = true;',
       '        if (chunkIndex < 0 || size_t(chunkIndex) > s->chunks.size())\n        {\n            atEnd_ = true;')],
     'chunk seek: the index bound off by one'),
    ('test_drux', 'libraries/Drux/src/BMLReader.cpp',
     [('    if (first < 0xF8)\n        return uint64_t(first & 0x07)', '    if (first <= 0xF8)\n        return uint64_t(first & 0x07)')],
     'tagged numbers: the six-byte form bound off by one'),
    ('test_drux', 'libraries/Drux/src/BMLReader.cpp',
     [('negative = first & 0x20, magnitude = uint32_t(', 'negative = first & 0x40, magnitude = uint32_t(')],
     'tagged numbers: the two-byte sign from the wrong bit'),
    ('test_render', 'engine/image/ExrWriter.cpp', [('flipRows ? h - 1 - y : y', 'flipRows ? y : h - 1 - y')], 'EXR writer: the flip inverted'),
    ('test_render', 'engine/image/ExrWriter.cpp', [('(1.0f / 255.0f)', '(1.0f / 256.0f)')], 'EXR writer: bytes scaled by 1/256'),
    ('test_render', 'engine/image/FreeImageConversion.cpp',
     [('out[0] = step == 1 ? line[0] : line[FI_RGBA_RED];', 'out[0] = step == 1 ? line[0] : line[FI_RGBA_BLUE];')],
     'image conversion: red read from blue'),
    ('test_plugin', 'plugin/export/InstanceCollector.cpp',
     [('P_SHADOW_VISIBILITY, entry.shadowVisible', 'P_SHADOW_VISIBILITY, entry.cameraVisible')],
     'instance layer: the shadow pin from the camera visibility'),
    ('test_plugin', 'plugin/export/LightCollector.cpp',
     [('P_SHADOW_VISIBILITY, light.shadowVisible', 'P_SHADOW_VISIBILITY, light.cameraVisible')],
     'light layer: the shadow pin from the camera visibility'),
    ('test_plugin', 'plugin/export/ObjectLinker.cpp', [('            code = 3;', '            code = 4;')],
     'link compare: a camera change reported as a shadow change'),
    ('test_plugin', 'plugin/export/meshcollector.cpp', [('(c[k]->y - offset.y) * tiles.y', '(c[k]->y - offset.y) * tiles.x')],
     'mesh UVW: v tiled by the u tiles'),
    ('test_plugin', 'plugin/materials/TextureTransforms.cpp',
     [('float(Deg(rotation.y)), float(Deg(rotation.x))', 'float(Deg(rotation.x)), float(Deg(rotation.y))')],
     'texture transform: pitch and heading swapped'),
    ('test_plugin', 'plugin/materials/TextureTransforms.cpp',
     [('Zizuza::Vec2<float>::make(v.scale.x, v.scale.y)', 'Zizuza::Vec2<float>::make(v.scale.y, v.scale.x)')],
     '2D texture transform: the scale axes swapped'),
    ('test_plugin', 'plugin/materials/TextureTransforms.cpp', [('float(-sceneScale * offset.z)', 'float(sceneScale * offset.z)')],
     'object placement: z not negated'),
    ('test_plugin', 'plugin/materials/MatConverter.cpp',
     [('Vector64(1.0)) * real(MATERIAL_TRANSPARENCY_BRIGHTNESS, 1.0)', 'Vector64(1.0))')],
     'standard material: the transparency brightness dropped'),
    ('test_plugin', 'plugin/materials/MatConverter.cpp',
     [('roughness = real(layer + REFLECTION_LAYER_ROUGHNESS, 0.0);', 'roughness = real(layer + REFLECTION_LAYER_STRENGTH, 0.0);')],
     'standard material: the roughness read from the strength'),
    ('test_plugin', 'plugin/core/HierarchyData.cpp', [('rec.cameraVisible == 0 || rec.shadowVisible == 0)', 'rec.cameraVisible == 0)')],
     'object record: no layer for an object that casts no shadow'),
    ('test_plugin', 'plugin/export/ObjectPassGenerate.cpp',
     [('if (!rec.needsObjectLayer && link.layerMap != nullptr)', 'if (false)')], 'object layer: never removed'),
    # The review's own survivors, kept in the sample so that their tests stay on watch.
    ('test_geometry', 'engine/geometry/scene/SceneGeometry.cpp', [('corner & 4 ? box.max.z', 'corner & 2 ? box.max.z')],
     'instance box: the z bit read from the y bit'),
    ('test_geometry', 'engine/geometry/scene/SceneGeometry.cpp',
     [('combined.push_back(instanceTransform::sampleAt(transforms, i, v)\n                           * instanceTransform::sampleAt(node.matrices, i, v));',
       'combined.push_back(instanceTransform::sampleAt(node.matrices, i, v)\n                           * instanceTransform::sampleAt(transforms, i, v));')],
     'nested transforms: child times parent'),
    ('test_geometry', 'engine/geometry/subdivision/Subdivider.cpp',
     [('faceVaryingBoundary = boundaryOf(mesh.valueById(A_SUBD_FVR_BOUND_INTERP)', 'faceVaryingBoundary = boundaryOf(mesh.valueById(A_SUBD_BOUND_INTERP)')],
     'face-varying boundary read from the vertex boundary'),
    ('test_geometry', 'engine/geometry/bvh/SahBuilder.cpp',
     [('rightCounts[k + 1] ? Bvh::halfArea(rightBoxes[k + 1]) : 0.0f', 'rightCounts[k + 1] ? Bvh::halfArea(left) : 0.0f')],
     'SAH cost: the right side priced with the left area'),
    ('test_geometry', 'engine/shaders/MaterialCompilers.cpp',
     [('system.setWord(index, 2, texture(system, entry, P_REFLECTION, d.reflection));\n    system.setWord(index, 3, texture(system, entry, P_TRANSMISSION',
       'system.setWord(index, 3, texture(system, entry, P_REFLECTION, d.reflection));\n    system.setWord(index, 2, texture(system, entry, P_TRANSMISSION')],
     'specular material: reflection and transmission words swapped'),
    ('test_geometry', 'engine/geometry/primitives/CompiledTriangle.cpp',
     [('const Float3& normal = source.normals[order[i]];', 'const Float3& normal = source.normals[i];')],
     'vertex normals not turned with the vertex order'),
    ('test_cuda_kernels', 'engine/cuda/standin/kernels/TonemapKernels.cpp',
     [('const float dx = static_cast<float>(x) + 0.5f - halfWidth, dy = static_cast<float>(y) + 0.5f - halfHeight;',
       'const float dx = static_cast<float>(x) - halfWidth, dy = static_cast<float>(y) - halfHeight;')],
     'tone map, one pixel: vignetting from the pixel corner'),
    ('test_project', 'engine/project/RvsWriter.cpp', [('if (!inspectable)\n', 'if (false)\n')], 'scene writer: the not-inspectable mark not saved'),
    ('test_libraries', 'libraries/LibComp/src/mFastCodecReader.cpp',
     [('return distance >= 1 && distance <= mProduced && distance < mBufferLength;', 'return distance >= 1 && distance < mBufferLength;')],
     'decoder: a match before the first byte produced accepted'),
    ('test_drux', 'libraries/Drux/src/mDruxReader.cpp', [('if (indexStart < dataStart_)', 'if (indexStart < 0)')],
     'package index starting inside the header accepted'),
    ('test_render', 'engine/image/ExrWriter.cpp',
     [('output.writePixels(rows);\n        return true;\n    }\n    catch (const std::exception& failure)\n    {\n        Log::error("OpenEXR: %s", failure.what());\n        return false;',
       'output.writePixels(rows);\n        return true;\n    }\n    catch (const std::exception& failure)\n    {\n        Log::error("OpenEXR: %s", failure.what());\n        return true;')],
     'EXR writer: a failed write returned as success'),
    ('test_plugin', 'plugin/export/ObjectPassGenerate.cpp',
     [('layer->setPinValue(P_SHADOW_VISIBILITY, rec.shadowVisible != 0, true);', 'layer->setPinValue(P_SHADOW_VISIBILITY, rec.cameraVisible != 0, true);')],
     'object layer: the shadow pin from the camera visibility'),
    ('test_plugin', 'plugin/export/ObjectPassWalk.cpp',
     # The host stand-in counts a new cache in the generator's own object count as well, so no
     # test through it can tell this fault from the product.
     [(' + Int32(op.GetDirty(DIRTYFLAGS_CACHE));', ';')], 'generator: a cache change not marked dirty'),
    ('test_plugin', 'plugin/materials/MatConverter.cpp',
     [('tc(colourOf(MATERIAL_LUMINANCE_COLOR, Vector64()))', 'tc(colourOf(MATERIAL_COLOR_COLOR, Vector64()))')],
     'standard material: the luminance colour from the colour channel'),
    ('test_plugin', 'plugin/materials/MatConverter.cpp',
     [('invert ? inverted(shader) : shader);', 'shader);')], 'standard material: the alpha invert ignored'),
    # Areas the first sample left out.
    ('test_nodes', 'engine/nodes/RotationOrder.cpp', [('m.m[r][c] *= scale[c];', 'm.m[r][c] *= scale[r];')],
     'transform value: the scale applied after the rotation'),
    ('test_nodetypes', 'engine/nodetypes/SunDirectionNode.cpp',
     [('{float(std::sin(a) * std::sin(theta)), float(std::cos(theta)),\n                                   float(std::cos(a) * std::sin(theta))}',
       '{float(std::cos(a) * std::sin(theta)), float(std::cos(theta)),\n                                   float(std::sin(a) * std::sin(theta))}')],
     'sun direction: x and z swapped'),
    ('test_import', 'engine/import/AlembicTransformReader.cpp',
     [('getChannelValue(c) * w\n                                                           + floorSample.getOp(op).getChannelValue(c) * (1 - w)',
       'getChannelValue(c) * (1 - w)\n                                                           + floorSample.getOp(op).getChannelValue(c) * w')],
     'Alembic transform: the two samples\' weights swapped'),
    ('test_import', 'engine/import/ObjReader.cpp', [('int64_t(n) + int64_t(defined) : int64_t(n) - 1', 'int64_t(n) + int64_t(defined) - 1 : int64_t(n) - 1')],
     'OBJ: negative indices off by one'),
    ('test_lua_api', 'engine/lua/api/LuaMatrixModule.cpp',
     [('m.m[row][0] * n.m[0][column] + m.m[row][1] * n.m[1][column] +\n                                    m.m[row][2] * n.m[2][column] + (column == 3 ? m.m[row][3] : 0.0f)',
       'n.m[row][0] * m.m[0][column] + n.m[row][1] * m.m[1][column] +\n                                    n.m[row][2] * m.m[2][column] + (column == 3 ? n.m[row][3] : 0.0f)')],
     'script matrix product: the factors in the other order'),
    ('test_lua_api', 'engine/lua/api/LuaMatrixModule.cpp', [('elementwise(n, m, [t]', 'elementwise(m, n, [t]')],
     'script matrix lerp: from the far end'),
    ('test_lua_api', 'engine/lua/api/LuaVecModule.cpp', [('times(cross(axis, v), s)', 'times(cross(v, axis), s)')],
     'script vector rotation: the wrong way round'),
    ('test_api', 'engine/api/ApiRenderEngineAccess.cpp', [('pixel.x < size.x && pixel.y < size.y', 'pixel.x < size.x && pixel.y < size.x')],
     'API picks and regions: the row bounded by the width'),
    ('test_host', 'plugin/host/BaseObject.cpp', [('return GetUpMg() * GetMl();', 'return GetMl() * GetUpMg();')],
     'host stand-in: a global matrix of local times parent'),
    ('test_app', 'engine/base/MatrixConversion.cpp',
     [('{float(m[0][r]), float(m[1][r]), float(m[2][r]), float(m[3][r]) * unitScale}', '{float(m[r][0]), float(m[r][1]), float(m[r][2]), float(m[3][r]) * unitScale}')],
     'Imath matrices: the linear part transposed'),
    ('test_nodes', 'engine/nodes/ColorRGBA.cpp', [('hue = (b - r) / delta + 2.0f;', 'hue = (r - b) / delta + 2.0f;')],
     'colour to HSV: the green sector turned the other way'),
    ('test_nodetypes', 'engine/nodetypes/GeometryPlacementNode.cpp',
     [('r.m[i][0] * translation.x + r.m[i][1] * translation.y + r.m[i][2] * translation.z',
       'r.m[0][i] * translation.x + r.m[1][i] * translation.y + r.m[2][i] * translation.z')],
     'old placements: the translation turned by the inverse rotation'),
    ('test_net', 'engine/net/SlaveCommandLine.cpp',
     [('readByteCount(tokens[0], result.outOfCoreRamLimit)', 'readByteCount(tokens[0], result.outOfCoreGpuHeadroom)'),
      ('readByteCount(tokens[1], result.outOfCoreGpuHeadroom)', 'readByteCount(tokens[1], result.outOfCoreRamLimit)')],
     'render node command line: the memory limit and the headroom swapped'),
]


def bad_pattern(full, edits):
    """Why the edits cannot be planted in the file (a text that does not occur exactly once), or None."""
    with open(full) as f:
        text = f.read()
    for old, _ in edits:
        if text.count(old) != 1:
            return '%r occurs %d times' % (old, text.count(old))
    return None


@contextlib.contextmanager
def planted(full, edits):
    """The file with the edits made while the block runs, and as it was afterwards, whatever happens."""
    with open(full) as f:
        original = f.read()
    text = original
    for old, new in edits:
        text = text.replace(old, new)
    try:
        with open(full, 'w') as f:
            f.write(text)
        yield
    finally:
        with open(full, 'w') as f:
            f.write(original)


def plant(top, build, target, path, edits):
    full = os.path.join(top, path)
    why = bad_pattern(full, edits)
    if why:
        return 'BADPATTERN', why
    env = dict(os.environ, CCACHE_BASEDIR=top, DISPLAY=':none')
    with planted(full, edits):
        built = subprocess.run(['ninja', '-C', build, '-j4', target], env=env, capture_output=True, text=True)
        if built.returncode != 0:
            return 'NOBUILD', built.stdout[-400:]
        # The first failure decides; the rest of a killed fault's run would only cost time.
        command = [os.path.join(build, 'bin', target), '--gtest_fail_fast']
        if target == 'test_render':
            command.append('--gtest_filter=' + IMAGE_SUITES)
        run = subprocess.run(command, env=env, capture_output=True, text=True, cwd=os.path.join(build, 'bin'))
        failed = [line.split()[3] for line in run.stdout.splitlines() if line.startswith('[  FAILED  ]') and '(' in line]
        if run.returncode == 0:
            return 'SURVIVED', ''
        return 'KILLED', ' '.join(failed[:4]) or 'a crash (exit %d)' % run.returncode


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=os.path.join(top, 'build-test'))
    parser.add_argument('--only', default='')
    parser.add_argument('--target', default='', help='only the faults whose tests are this binary')
    parser.add_argument('--list', action='store_true')
    args = parser.parse_args()
    chosen = [(n + 1, s) for n, s in enumerate(SAMPLE) if (args.only in s[1] or args.only in s[3]) and args.target in ('', s[0])]
    killed = tried = 0
    for number, (target, path, edits, what) in chosen:
        if args.list:
            print('%2d %s %s: %s' % (number, target, path, what))
            continue
        verdict, detail = plant(top, os.path.abspath(args.build), target, path, edits)
        tried += verdict in ('KILLED', 'SURVIVED')
        killed += verdict == 'KILLED'
        print('%2d %-8s %s: %s -- %s' % (number, verdict, path, what, detail), flush=True)
    if not args.list:
        print('killed %d of %d (%.0f %%)' % (killed, tried, 100.0 * killed / max(tried, 1)))
        # The tree gets its own files back; rebuild so the binaries match them again.
        for target in sorted({s[0] for _, s in chosen}):
            subprocess.run(['ninja', '-C', os.path.abspath(args.build), '-j4', target], capture_output=True,
                           env=dict(os.environ, CCACHE_BASEDIR=top))
    return 0


if __name__ == '__main__':
    sys.exit(main())
