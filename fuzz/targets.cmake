# The fuzz targets: vrnh_fuzz_target(NAME SOURCES...) makes fuzz_NAME from
# fuzz/fuzz_NAME.cpp and the sources under test (paths relative to the
# repository). Read by the fuzz project (fuzz/CMakeLists.txt) and by the
# sanitizer build with VRNH_FUZZ (fuzz/in_build.cmake), which define the
# function.
vrnh_fuzz_target(exe src/core/exe_loader.cpp src/core/mem.cpp tests/kit/kit_mz.cpp)
vrnh_fuzz_target(volume src/dos/volume_index.cpp src/core/mem.cpp tests/kit/kit_volume.cpp)
vrnh_fuzz_target(chunk src/dos/chunk.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(packed src/dos/packed.cpp src/dos/near_heap.cpp src/dos/rtl_string.cpp src/dos/far_heap.cpp
                 src/core/mem.cpp src/core/layout.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(song src/sound/adl_driver.cpp src/sound/adl_regs.cpp src/sound/snd_player.cpp
                 src/sound/snd_seq.cpp src/sound/snd_remap.cpp src/core/mem.cpp
                 tests/kit/kit_snd.cpp tests/kit/kit_mz.cpp)
vrnh_fuzz_target(dro src/sound/snd_dro.cpp)
vrnh_fuzz_target(polygon src/gfx/gfx_prim.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp
                 src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp
                 tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(font src/dos/res_font.cpp src/gfx/gfx_text.cpp src/gfx/gfx_prim.cpp src/gfx/vga_drv.cpp
                 src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/dos/chunk.cpp src/dos/packed.cpp
                 src/dos/near_heap.cpp src/dos/rtl_string.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(ttm src/gfx/ttm_load.cpp src/gfx/ttm_run.cpp src/dos/chunk.cpp src/dos/packed.cpp src/dos/near_heap.cpp
                 src/dos/rtl_string.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(scn src/dos/scn_encode.cpp src/gfx/gfx_sprite.cpp src/gfx/gfx_sprite_rot.cpp src/gfx/vga_drv.cpp
                 src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/dos/near_heap.cpp src/dos/rtl_string.cpp
                 src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp
                 tests/kit/kit_chunk.cpp tests/kit/kit_scn.cpp)
vrnh_fuzz_target(sng src/sound/sng.cpp src/sound/snd_res.cpp src/sound/snd_api.cpp src/dos/chunk.cpp src/dos/packed.cpp
                 src/dos/near_heap.cpp src/dos/rtl_string.cpp src/dos/far_heap.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_chunk.cpp tests/kit/kit_sng.cpp)
vrnh_fuzz_target(vqt src/gfx/vqt.cpp src/dos/vqt_unpack.cpp src/gfx/gfx_prim.cpp src/gfx/vga_drv.cpp
                 src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/dos/far_heap.cpp src/dos/near_heap.cpp
                 src/dos/rtl_string.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp
                 tests/kit/kit_chunk.cpp tests/kit/kit_vqt.cpp tests/kit/kit_vqt_prog.cpp)
vrnh_fuzz_target(bmp src/dos/res_bitmap.cpp src/dos/scn_encode.cpp src/dos/res_screen.cpp src/dos/vqt_unpack.cpp src/dos/chunk.cpp
                 src/dos/packed.cpp src/dos/near_heap.cpp src/dos/rtl_string.cpp src/dos/far_heap.cpp
                 src/dos/lib_calls.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp
                 src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp
                 tests/kit/kit_vqt.cpp tests/kit/kit_bmp_file.cpp)
vrnh_fuzz_target(dev_chunks src/dos/dev_test_walk.cpp tests/kit/kit_chunk.cpp src/core/mem.cpp)
vrnh_fuzz_target(sx_table src/sound/sx_table.cpp src/dos/kv_memory.cpp src/dos/near_heap.cpp src/dos/rtl_string.cpp
                 src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_sx_table.cpp)
vrnh_fuzz_target(shape_table src/world/shape_check.cpp src/core/mem.cpp tests/kit/kit_shape_table_file.cpp)
vrnh_fuzz_target(control src/dos/control_file.cpp src/dos/shell_files.cpp src/dos/shell_services.cpp
                 src/dos/kv_prefs.cpp src/dos/kv_shell_services.cpp src/dos/rtl_string.cpp src/core/mem.cpp
                 src/core/layout.cpp)
vrnh_fuzz_target(types src/sim/bullets.cpp src/sim/guns_load.cpp src/sim/damage_load.cpp src/sim/bxl.cpp
                 src/sim/brain_registry.cpp src/sim/type_data_file.cpp src/dos/kv_memory.cpp src/dos/lib_calls.cpp src/dos/res_name.cpp
                 src/dos/near_heap.cpp src/dos/far_heap.cpp src/dos/rtl_string.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_types.cpp)
vrnh_fuzz_target(fm src/sim/fm_state.cpp src/sim/fm_full.cpp src/sim/fm_simple.cpp src/sim/fm_band.cpp
                 src/world/fixed_math.cpp src/world/matrix.cpp src/world/orient.cpp src/world/vec_math.cpp
                 src/flight/frame_time.cpp src/core/mem.cpp tests/kit/kit_maths.cpp)
vrnh_fuzz_target(macros src/world/macros.cpp src/world/fixed_math.cpp src/world/matrix.cpp src/world/orient.cpp
                 src/world/vec_math.cpp src/flight/frame_time.cpp src/dos/kv_memory.cpp src/dos/lib_calls.cpp
                 src/dos/file_bytes.cpp src/dos/dos_path.cpp src/dos/near_heap.cpp src/dos/far_heap.cpp
                 src/dos/rtl_string.cpp src/core/name_match.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_world_files.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(target_list src/world/target_list.cpp src/world/vec_math.cpp src/world/fixed_math.cpp src/dos/chunk.cpp
                 src/dos/kv_memory.cpp src/dos/lib_calls.cpp src/dos/file_bytes.cpp src/dos/dos_path.cpp
                 src/dos/near_heap.cpp src/dos/far_heap.cpp src/dos/rtl_string.cpp src/core/name_match.cpp
                 src/core/mem.cpp src/core/layout.cpp tests/kit/kit_world_files.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(r3d_clip src/world/r3d_clip.cpp src/world/r3d_internal.cpp src/world/vec_math.cpp
                 src/world/fixed_math.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(bmd src/world/bm_shape.cpp src/world/bmd_check.cpp src/world/fixed_math.cpp src/world/matrix.cpp
                 src/world/vec_math.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_bmd.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(gid src/world/ground.cpp src/world/orient.cpp src/world/fixed_math.cpp src/world/matrix.cpp
                 src/world/vec_math.cpp src/flight/frame_time.cpp src/dos/chunk.cpp src/dos/file_bytes.cpp
                 src/dos/dos_path.cpp src/core/name_match.cpp src/dos/kv_memory.cpp src/dos/lib_calls.cpp
                 src/dos/near_heap.cpp src/dos/far_heap.cpp src/dos/rtl_string.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_area_files.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(area src/world/area_file.cpp src/world/flt_classes.cpp src/world/lerp.cpp src/world/macros.cpp
                 src/world/orient.cpp src/world/fixed_math.cpp src/world/matrix.cpp src/world/vec_math.cpp
                 src/flight/frame_time.cpp src/dos/chunk.cpp src/dos/file_bytes.cpp src/dos/dos_path.cpp
                 src/core/name_match.cpp src/dos/res_name.cpp src/dos/kv_memory.cpp src/dos/lib_calls.cpp
                 src/dos/near_heap.cpp src/dos/far_heap.cpp src/dos/rtl_string.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_area_files.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(scenario src/sim/script_check.cpp src/sim/script_reader.cpp src/sim/scan_walk.cpp
                 src/sim/scenario_build.cpp src/sim/objects.cpp src/sim/brain_class.cpp src/sim/brain_state.cpp
                 src/sim/game_rng.cpp src/sim/guns_load.cpp src/sim/damage_load.cpp src/sim/bxl.cpp
                 src/sim/weather.cpp src/sim/cockpit_calls.cpp src/sim/brain_registry.cpp src/sim/type_data_file.cpp
                 src/world/elem_pool.cpp src/world/orient.cpp
                 src/world/fixed_math.cpp src/world/matrix.cpp src/world/vec_math.cpp src/flight/frame_time.cpp
                 src/dos/kv_memory.cpp src/dos/lib_calls.cpp src/dos/near_heap.cpp src/dos/far_heap.cpp
                 src/dos/res_name.cpp src/dos/rtl_stdlib.cpp src/dos/rtl_string.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_script.cpp)
# World building's stops and arena blocks pass through the target's wrappers.
target_link_options(fuzz_scenario PRIVATE -Wl,--wrap=_Z10host_fatalPKcz -Wl,--wrap=_Z11arena_alloct)
vrnh_fuzz_target(ts_draw src/world/ts_draw.cpp src/world/part_walk.cpp src/world/part_draw.cpp src/world/sprite_draw.cpp
                 src/world/shadow.cpp src/world/bm_shape.cpp src/world/r3d_camera.cpp src/world/r3d_place.cpp
                 src/world/r3d_clip.cpp src/world/r3d_internal.cpp src/world/set_light.cpp src/world/shape_check.cpp
                 src/world/fixed_math.cpp src/world/matrix.cpp src/world/vec_math.cpp src/world/trig_for_gfx.cpp
                 src/gfx/gfx_prim.cpp src/gfx/gfx_circle.cpp src/gfx/gfx_sprite.cpp
                 src/gfx/gfx_sprite_rot.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp
                 src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp
                 tests/kit/kit_chunk.cpp tests/kit/kit_shape_table_file.cpp tests/kit/kit_r3d_shapes.cpp
                 tests/kit/kit_maths.cpp)
vrnh_fuzz_target(hit_boxes src/sim/hit_boxes.cpp src/world/fixed_math.cpp src/world/matrix.cpp src/world/orient.cpp
                 src/world/vec_math.cpp src/flight/frame_time.cpp src/core/mem.cpp tests/kit/kit_maths.cpp)
vrnh_fuzz_target(weapon_tables src/sim/bombs_load.cpp src/sim/rockets_load.cpp src/sim/torpedoes_load.cpp src/sim/brain_registry.cpp
                 src/sim/type_data_file.cpp src/dos/kv_memory.cpp src/dos/lib_calls.cpp src/dos/res_name.cpp
                 src/dos/near_heap.cpp src/dos/far_heap.cpp src/dos/rtl_string.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_weapon_tables.cpp)
vrnh_fuzz_target(kv_files src/flight/sim_prefs.cpp src/flight/name_list.cpp src/dos/chunk.cpp src/dos/file_bytes.cpp
                 src/dos/dos_path.cpp src/core/name_match.cpp src/dos/kv_memory.cpp src/dos/lib_calls.cpp
                 src/dos/near_heap.cpp src/dos/far_heap.cpp src/dos/rtl_string.cpp src/dos/rtl_stdio.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(huff src/flight/huffman.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_huff.cpp)
vrnh_fuzz_target(tape src/flight/tape_reader.cpp src/flight/tape_files.cpp src/flight/bit_stream.cpp
                 src/flight/huffman.cpp src/sim/script_check.cpp src/sim/script_reader.cpp src/dos/res_name.cpp
                 src/dos/rtl_string.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_huff.cpp
                 tests/kit/kit_tape.cpp tests/kit/kit_script.cpp)
vrnh_fuzz_target(counted_list src/campaign/dated_list.cpp src/campaign/counted_stream.cpp src/core/mem.cpp
                 src/core/layout.cpp)
vrnh_fuzz_target(text_load src/campaign/text_table.cpp src/campaign/module_files.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_lm_texts.cpp)
vrnh_fuzz_target(record_table src/campaign/record_table.cpp src/campaign/module_files.cpp src/campaign/dated_list.cpp
                 src/campaign/counted_stream.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(shell_files src/campaign/roster_files.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(game_tables fuzz/game_tables_ordnance.cpp fuzz/game_tables_ships.cpp fuzz/game_tables_squadrons.cpp
                 fuzz/game_tables_aces.cpp src/campaign/aces.cpp src/campaign/ace_lists.cpp
                 src/campaign/service_side.cpp src/dos/rtl_stdlib.cpp
                 src/campaign/ordnance.cpp src/campaign/convoys.cpp src/campaign/ship_areas.cpp
                 src/campaign/formations.cpp src/campaign/squadrons.cpp src/campaign/squad_schedule.cpp
                 src/campaign/record_table.cpp src/campaign/module_files.cpp
                 src/campaign/dated_list.cpp src/campaign/counted_stream.cpp src/campaign/text_table.cpp
                 src/campaign/data_files.cpp src/campaign/shell_rng.cpp src/campaign/aircraft.cpp
                 src/dos/shell_services.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_lm_stations_files.cpp tests/kit/kit_lm_ships_files.cpp
                 tests/kit/kit_lm_squads.cpp tests/kit/kit_lm_aces_files.cpp)
vrnh_fuzz_target(world_positions src/campaign/world_positions.cpp src/campaign/far_list.cpp
                 src/campaign/shell_far_heap.cpp src/dos/chunk.cpp src/dos/far_heap.cpp src/core/mem.cpp
                 src/core/layout.cpp tests/kit/kit_chunk.cpp tests/kit/kit_lm_worldpos_files.cpp)
vrnh_fuzz_target(ready_mission src/campaign/ready_missions.cpp src/campaign/ready_model.cpp src/core/mem.cpp
                 tests/kit/kit_script.cpp tests/kit/kit_lm_ready.cpp)
vrnh_fuzz_target(mask src/flight/window_mask.cpp src/flight/mask_edges.cpp src/flight/masked_draw.cpp src/gfx/clip_hooks.cpp
                 src/gfx/gfx_sprite.cpp src/gfx/gfx_sprite_rot.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp
                 src/gfx/vga_drv_blit.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp
                 tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp tests/kit/kit_window_mask.cpp)
vrnh_fuzz_target(dialog_files src/flight/dialog_engine.cpp src/flight/dialog_focus.cpp src/flight/dialog_boxes.cpp
                 src/flight/dialog_pointer.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(gauge_layout src/flight/gauges.cpp src/flight/gauge_drawers.cpp src/flight/gauge_layout.cpp
                 src/gfx/gfx_prim.cpp src/gfx/gfx_text.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp
                 src/gfx/vga_drv_blit.cpp src/world/fixed_math.cpp src/dos/rtl_printf.cpp src/dos/kv_memory.cpp
                 src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp
                 tests/kit/kit_chunk.cpp)
vrnh_fuzz_target(str_pool src/flight/str_pool.cpp src/flight/messages.cpp src/flight/dialog_kit.cpp src/gfx/ui_toolkit.cpp src/gfx/gfx_text.cpp src/gfx/gfx_prim.cpp
                 src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/dos/far_heap.cpp
                 src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp
                 tests/kit/kit_str_pool.cpp)
vrnh_fuzz_target(enh_capture src/enhanced/enh_capture.cpp src/enhanced/enh_boxes.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(radio_text src/flight/radio_text.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(enh_frame src/enhanced/enh_render.cpp src/enhanced/enh_dots.cpp src/enhanced/enh_compose.cpp src/enhanced/enh_capture.cpp src/enhanced/enh_boxes.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(tape_list src/flight/tape_list.cpp src/dos/res_name.cpp src/dos/rtl_string.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(text_layout src/flight/text_layout.cpp src/gfx/ui_toolkit.cpp src/gfx/gfx_text.cpp src/gfx/gfx_prim.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp tests/kit/kit_str_pool.cpp)
vrnh_fuzz_target(screen_table src/shell/screen.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_screen_table.cpp)
vrnh_fuzz_target(hotspots src/shell/alert.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(flow_text src/shell/drawtext.cpp src/gfx/ui_toolkit.cpp src/gfx/gfx_text.cpp src/gfx/gfx_prim.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp tests/kit/kit_str_pool.cpp)
vrnh_fuzz_target(namelist src/shell/glue.cpp src/core/mem.cpp)
vrnh_fuzz_target(tbox_fit src/shell/textbox.cpp src/shell/drawtext.cpp src/gfx/ui_toolkit.cpp src/gfx/gfx_text.cpp src/gfx/gfx_prim.cpp src/gfx/vga_drv.cpp src/gfx/vga_drv_span.cpp src/gfx/vga_drv_blit.cpp src/world/fixed_math.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp tests/kit/kit_gfx_data.cpp tests/kit/kit_chunk.cpp tests/kit/kit_str_pool.cpp)
vrnh_fuzz_target(roster_ops src/shell/roster_ops.cpp src/campaign/roster_files.cpp src/campaign/service_side.cpp
                 src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(line_editor src/shell/listbox.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(listbox src/shell/listbox.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(career_files src/shell/bigmap.cpp src/shell/newpilot_ttms.cpp src/core/mem.cpp)
vrnh_fuzz_target(viewer_files src/shell/threed.cpp src/shell/view.cpp src/shell/fltdeck.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(custom_missions src/shell/custmiss.cpp src/dos/rtl_string.cpp src/core/mem.cpp src/core/layout.cpp)
vrnh_fuzz_target(career_events src/shell/events.cpp src/shell/roster_ops.cpp src/campaign/roster_files.cpp src/campaign/service_side.cpp src/dos/far_heap.cpp src/core/mem.cpp src/core/layout.cpp)
