# Builds the comparison scene in Blender, exports it as OBJ + MTL with its camera (JSON) and
# renders it with Cycles on the CPU into a linear EXR.
#
#   blender -b --factory-startup --python make_reference.py -- OUTPUT_FOLDER [WIDTH HEIGHT SAMPLES THREADS [KIND]]
#
# Defaults: 160 x 128 (5 x 4 tiles of 32 x 32), 1024 samples, all threads. KIND gives the
# benchmark's other scenes of the same shapes under the same sky ("comparison" unless told):
# "textured" (every surface diffuse under one 1024 x 1024 PNG image, "texture.png", through the
# UVs the exporter then writes), "glossy" (the boxes and the sphere a glossy metal of roughness
# 0.2), "glass" (the sphere and the wide box clear glass of index 1.5) and "terrain" (in place of
# the shapes, one grey height field of about TERRAIN_TRIANGLES triangles over the ground's 20 x 20
# square, which times the preparation of a large mesh) and "lights" (the shapes under a black sky,
# lit by LIGHT_COUNT small emitting triangles of unequal sizes under a ceiling's height, the
# "light_white" material: Cycles' Emission of strength LIGHT_STRENGTH; ours makes that material
# emit, as the MTL has no emission). For the textured, glossy and glass kinds
# the script writes the MTL file itself, so that our importer makes the material nearest to Cycles' own:
# Cycles renders them with its Diffuse (and Image Texture), Glossy (GGX) and Glass BSDFs. Blender works with
# +z up; the OBJ file and the camera record use +y up (the exporter's forward -z, up +y), so
# x_obj = x, y_obj = z, z_obj = -y. A last line gives Cycles' render time and pixel samples.
import json
import math
import os
import struct
import sys
import time
import zlib

import bpy
from mathutils import Vector

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
output = os.path.abspath(argv[0] if argv else ".")
width = int(argv[1]) if len(argv) > 1 else 160
height = int(argv[2]) if len(argv) > 2 else 128
samples = int(argv[3]) if len(argv) > 3 else 1024
threads = int(argv[4]) if len(argv) > 4 else 0
kind = argv[5] if len(argv) > 5 else "comparison"
if kind not in ("comparison", "textured", "glossy", "glass", "terrain", "lights"):
    raise SystemExit("unknown scene kind " + kind)
os.makedirs(output, exist_ok=True)

# Every bounce the path tracer under comparison takes, and no clamping of bright paths.
BOUNCES = 16
HORIZONTAL_FOV_DEGREES = 50.0
CAMERA_POSITION = (3.4, -3.8, 1.6)
CAMERA_TARGET = (0.0, 0.2, 0.6)

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene


def grey_material(name, albedo):
    # A Lambertian surface: the Diffuse BSDF renders; the Principled node, linked while the OBJ
    # exporter runs, tells it the colour (specular 0 writes "Ks 0 0 0": a diffuse material).
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    links = material.node_tree.links
    principled = nodes.get("Principled BSDF")
    principled.inputs["Base Color"].default_value = (albedo, albedo, albedo, 1.0)
    principled.inputs["Specular"].default_value = 0.0
    principled.inputs["Roughness"].default_value = 1.0
    diffuse = nodes.new("ShaderNodeBsdfDiffuse")
    diffuse.inputs["Color"].default_value = (albedo, albedo, albedo, 1.0)
    diffuse.inputs["Roughness"].default_value = 0.0
    return material


def render_diffuse_bsdfs():
    for material in bpy.data.materials:
        nodes = material.node_tree.nodes
        material.node_tree.links.new(nodes.get("Diffuse BSDF").outputs["BSDF"],
                                     nodes.get("Material Output").inputs["Surface"])


TEXTURE_SIZE = 1024
TEXTURE_FILE = "texture.png"


def write_texture(path):
    # An 8-bit RGB PNG written here, without an image library: cells of 64 texels in colours of
    # a fixed hash, each shaded by a finer ramp, so that neighbouring lookups read other texels.
    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    rows = bytearray()
    for y in range(TEXTURE_SIZE):
        rows.append(0)
        row = bytearray(3 * TEXTURE_SIZE)
        for x in range(TEXTURE_SIZE):
            cell = (x // 64) * 31 + (y // 64) * 17
            shade = 160 + 6 * ((x ^ y) & 15)
            for c in range(3):
                base = 40 + (cell * (7 + 5 * c) * 2654435761 >> 8) % 200
                row[3 * x + c] = base * shade >> 8
        rows += row
    header = struct.pack(">IIBBBBB", TEXTURE_SIZE, TEXTURE_SIZE, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) +
                  chunk(b"IEND", b""))


# The surfaces each kind renders otherwise, by material: Cycles' BSDF and the MTL record our
# importer reads. Glossy: Ks the colour, Ns 100 (our roughness 0.2), Ni 1 (no refraction). Glass:
# Ks the reflection, Kd the transmission, Ni the index; Ns 1000000 is a sharp surface.
GLOSSY_MATERIALS = ("box_light_grey", "box_dark_grey", "sphere_grey")
GLASS_MATERIALS = ("box_light_grey", "sphere_grey")


def mtl_record(kind, name, albedo):
    if kind == "textured":
        return "Kd 1.000000 1.000000 1.000000\nKs 0.000000 0.000000 0.000000\nmap_Kd %s\n" % TEXTURE_FILE
    if kind == "glossy" and name in GLOSSY_MATERIALS:
        return "Kd 0.000000 0.000000 0.000000\nKs 0.800000 0.800000 0.800000\nNs 100.000000\nNi 1.000000\n"
    if kind == "glass" and name in GLASS_MATERIALS:
        return "Kd 1.000000 1.000000 1.000000\nKs 1.000000 1.000000 1.000000\nNs 1000000.000000\nNi 1.500000\n"
    return "Kd %.6f %.6f %.6f\nKs 0.000000 0.000000 0.000000\n" % (albedo, albedo, albedo)


def render_kind_bsdfs(kind):
    texture = None
    if kind == "textured":
        write_texture(os.path.join(output, TEXTURE_FILE))
        texture = bpy.data.images.load(os.path.join(output, TEXTURE_FILE))
    records = []
    for material in bpy.data.materials:
        nodes = material.node_tree.nodes
        links = material.node_tree.links
        albedo = nodes.get("Diffuse BSDF").inputs["Color"].default_value[0]
        surface = nodes.get("Diffuse BSDF")
        if kind == "textured":
            image = nodes.new("ShaderNodeTexImage")
            image.image = texture
            image.interpolation = "Linear"
            image.extension = "REPEAT"
            links.new(image.outputs["Color"], surface.inputs["Color"])
        elif kind == "glossy" and material.name in GLOSSY_MATERIALS:
            surface = nodes.new("ShaderNodeBsdfGlossy")
            surface.distribution = "GGX"
            surface.inputs["Color"].default_value = (0.8, 0.8, 0.8, 1.0)
            surface.inputs["Roughness"].default_value = 0.2
        elif kind == "glass" and material.name in GLASS_MATERIALS:
            surface = nodes.new("ShaderNodeBsdfGlass")
            surface.distribution = "SHARP"
            surface.inputs["Color"].default_value = (1.0, 1.0, 1.0, 1.0)
            surface.inputs["IOR"].default_value = 1.5
        links.new(surface.outputs["BSDF"], nodes.get("Material Output").inputs["Surface"])
        records.append("newmtl %s\n%s" % (material.name, mtl_record(kind, material.name, albedo)))
    with open(os.path.join(output, "scene.mtl"), "w") as mtl:
        mtl.write("\n".join(sorted(records)))


def place(obj, name, material):
    obj.name = name
    obj.data.name = name
    obj.data.materials.append(material)
    return obj


TERRAIN_TRIANGLES = 5000000


def add_terrain(name, material):
    # Two triangles a cell of a square grid, heights 0.4 sin(23 u) cos(17 v) + 0.4: the terrain of
    # the engine's scene benchmarks on the ground's square. Written through foreach_set, as a
    # large import would be (Blender's Python has no numpy here: plain arrays).
    from array import array
    side = max(1, int(math.sqrt(TERRAIN_TRIANGLES / 2.0)))
    ramp = [i / side for i in range(side + 1)]
    points = array("f")
    for v in ramp:
        y, wave = 20.0 * v - 10.0, math.cos(v * 17.0)
        for u in ramp:
            points.extend((20.0 * u - 10.0, y, 0.4 * math.sin(u * 23.0) * wave + 0.4))
    corners = array("i")
    for row in range(side):
        for a in range(row * (side + 1), row * (side + 1) + side):
            corners.extend((a, a + 1, a + side + 2, a, a + side + 2, a + side + 1))
    mesh = bpy.data.meshes.new(name)
    mesh.vertices.add(len(points) // 3)
    mesh.vertices.foreach_set("co", points)
    mesh.loops.add(len(corners))
    mesh.loops.foreach_set("vertex_index", corners)
    mesh.polygons.add(len(corners) // 3)
    mesh.polygons.foreach_set("loop_start", array("i", range(0, len(corners), 3)))
    mesh.polygons.foreach_set("loop_total", array("i", [3]) * (len(corners) // 3))
    mesh.update()
    obj = bpy.data.objects.new(name, mesh)
    scene.collection.objects.link(obj)
    return place(obj, name, material)


LIGHT_COUNT = 512
LIGHT_STRENGTH = 10.0


def add_lights(name, material):
    # A 32 x 16 grid of small triangles at z = 2.2 facing down, each scaled by a fixed hash to
    # between 0.5 and 1.5 of a 0.09 side: their emission differs, so choosing one by its share
    # is not a uniform pick.
    columns, rows = 32, LIGHT_COUNT // 32
    points, faces = [], []
    for index in range(LIGHT_COUNT):
        x = -3.0 + 6.0 * ((index % columns) + 0.5) / columns
        y = -2.5 + 5.0 * ((index // columns) + 0.5) / rows
        side = 0.09 * (0.5 + ((index * 2654435761) >> 7) % 1000 / 1000.0)
        first = len(points)
        points.extend([(x, y, 2.2), (x, y + side, 2.2), (x + side, y, 2.2)])
        faces.append((first, first + 1, first + 2))
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(points, [], faces)
    mesh.update()
    obj = bpy.data.objects.new(name, mesh)
    scene.collection.objects.link(obj)
    return place(obj, name, material)


def render_light_emission():
    material = bpy.data.materials["light_white"]
    nodes = material.node_tree.nodes
    emission = nodes.new("ShaderNodeEmission")
    emission.inputs["Color"].default_value = (1.0, 1.0, 1.0, 1.0)
    emission.inputs["Strength"].default_value = LIGHT_STRENGTH
    material.node_tree.links.new(emission.outputs["Emission"], nodes.get("Material Output").inputs["Surface"])


if kind == "terrain":
    add_terrain("terrain", grey_material("ground_grey", 0.5))
else:
    bpy.ops.mesh.primitive_plane_add(size=20.0, location=(0, 0, 0))
    place(bpy.context.object, "ground", grey_material("ground_grey", 0.5))
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=(-1.0, 0.3, 0.5), rotation=(0, 0, math.radians(20)))
    place(bpy.context.object, "box_wide", grey_material("box_light_grey", 0.7))
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=(0.9, 1.3, 0.7), scale=(0.3, 0.3, 0.7))
    place(bpy.context.object, "box_tall", grey_material("box_dark_grey", 0.3))
    bpy.ops.mesh.primitive_uv_sphere_add(segments=64, ring_count=32, radius=0.6, location=(0.5, -0.9, 0.6))
    place(bpy.context.object, "sphere", grey_material("sphere_grey", 0.8))
    if kind == "lights":
        add_lights("lights", grey_material("light_white", 0.0))
# Faceted: the exported face normals are the shading normals in both renderers.
for obj in scene.objects:
    obj.data.polygons.foreach_set("use_smooth", [False] * len(obj.data.polygons))

# A uniform white sky: background colour 1, strength 1 (0 for the lights).
world = bpy.data.worlds.new("sky")
world.use_nodes = True
background = world.node_tree.nodes.get("Background")
background.inputs["Color"].default_value = (1.0, 1.0, 1.0, 1.0)
background.inputs["Strength"].default_value = 0.0 if kind == "lights" else 1.0
scene.world = world

camera_data = bpy.data.cameras.new("camera")
camera_data.sensor_fit = "HORIZONTAL"
camera_data.angle = math.radians(HORIZONTAL_FOV_DEGREES)
camera_data.clip_start = 0.01
camera = bpy.data.objects.new("camera", camera_data)
scene.collection.objects.link(camera)
camera.location = CAMERA_POSITION
direction = Vector(CAMERA_TARGET) - Vector(CAMERA_POSITION)
camera.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
scene.camera = camera

render = scene.render
render.engine = "CYCLES"
render.resolution_x = width
render.resolution_y = height
render.resolution_percentage = 100
render.film_transparent = False
render.use_compositing = False
render.use_sequencer = False
render.image_settings.file_format = "OPEN_EXR"
render.image_settings.color_depth = "32"
render.image_settings.exr_codec = "ZIP"
render.threads_mode = "FIXED" if threads > 0 else "AUTO"
if threads > 0:
    render.threads = threads
cycles = scene.cycles
cycles.device = "CPU"
cycles.samples = samples
cycles.use_adaptive_sampling = False
cycles.use_denoising = False
cycles.seed = 1
cycles.max_bounces = BOUNCES
cycles.diffuse_bounces = BOUNCES
cycles.glossy_bounces = BOUNCES
cycles.transmission_bounces = BOUNCES
cycles.transparent_max_bounces = BOUNCES
cycles.sample_clamp_direct = 0.0
cycles.sample_clamp_indirect = 0.0
cycles.caustics_reflective = True
cycles.caustics_refractive = True
cycles.pixel_filter_type = "BOX"
cycles.filter_width = 1.0
# Linear output: no filmic curve, no look, no exposure.
scene.view_settings.view_transform = "Standard"
scene.view_settings.look = "None"
scene.view_settings.exposure = 0.0
scene.view_settings.gamma = 1.0
scene.display_settings.display_device = "sRGB"

bpy.ops.wm.obj_export(filepath=os.path.join(output, "scene.obj"), export_selected_objects=False,
                      export_uv=kind == "textured", export_normals=True, export_materials=True,
                      export_triangulated_mesh=False, forward_axis="NEGATIVE_Z", up_axis="Y",
                      path_mode="STRIP")
if kind in ("comparison", "terrain", "lights"):
    render_diffuse_bsdfs()
    if kind == "lights":
        render_light_emission()
else:
    render_kind_bsdfs(kind)


def to_obj(v):
    return [round(v[0], 6), round(v[2], 6), round(-v[1], 6) + 0.0]


with open(os.path.join(output, "camera.json"), "w") as record:
    json.dump({"position": to_obj(CAMERA_POSITION), "target": to_obj(CAMERA_TARGET), "up": [0, 1, 0],
               "horizontal_fov_degrees": HORIZONTAL_FOV_DEGREES, "width": width, "height": height,
               "samples": samples, "bounces": BOUNCES}, record, indent=2)
    record.write("\n")

render.filepath = os.path.join(output, "cycles.exr")
# Timed as the engine's benchmark times its own render: synchronisation and render, not the file.
start = time.time()
cpu_start = time.process_time()
bpy.ops.render.render(write_still=False)
elapsed = time.time() - start
cpu_elapsed = time.process_time() - cpu_start
bpy.data.images["Render Result"].save_render(filepath=render.filepath, scene=scene)
# The benchmark reads this line; the processor time is every thread of this process's over the render.
print("CYCLES_RENDER_SECONDS %.6f PIXEL_SAMPLES %d CPU_SECONDS %.6f" % (elapsed, width * height * samples, cpu_elapsed))
