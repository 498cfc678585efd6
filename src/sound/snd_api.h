// The DOS programs' sound API: start-up and shutdown, drivers and patches,
// resources, the record list and the node pool.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Start-up, drivers and patches ----------------------------------------
int16_t snd_init(int16_t driver, uint16_t file);
int16_t snd_load_driver(int16_t driver, uint16_t file);
int16_t snd_port_driver(int16_t n);
int16_t snd_load_patch(uint16_t file, uint16_t patch_no_var, int16_t occurrence);
void snd_register_service();
void player_service_timer_slot();
void snd_driver_close();
// Unloads everything and restores the timer; nothing when sound never
// started.
void snd_shutdown();
void snd_wait_5();
void snd_wait_tick();
void ps1_audio_off();

// ---- Memory, resources and records ----------------------------------------
far_ptr snd_alloc(uint32_t length, uint16_t kind);
void snd_free(far_ptr p, uint16_t kind);
// Device code of the loaded driver; -1 for none.
int snd_device_code();
far_ptr snd_res_read(uint16_t file, int32_t length, uint16_t size_var, uint16_t kind);
far_ptr snd_read_all(uint16_t file, int32_t length, uint16_t size_var, uint16_t kind);
int16_t res_find_track(int16_t stream, uint8_t device);
far_ptr chlist_read(int16_t stream);
far_ptr chlist_insert(far_ptr list, far_ptr node);
void chlist_free(far_ptr list);
int16_t res_build(int16_t stream, far_ptr list, far_ptr image, uint16_t header_length, uint8_t device);
far_ptr res_skip_header(far_ptr image);
far_ptr snd_rec_iter(int16_t selector);
int16_t snd_rec_load(uint16_t file);
int16_t snd_load_resource(uint16_t file, int16_t id);
far_ptr ovl_load_chunk(uint16_t file, uint16_t tag_path, int16_t occurrence);

// ---- Pool and nodes ---------------------------------------------------------
int16_t snd_pool_alloc();
int16_t snd_pool_free();
far_ptr snd_pool_find(far_ptr image);
far_ptr snd_pool_play(far_ptr image, uint8_t value, uint8_t loop);
void snd_pool_stop_data(far_ptr image);
void snd_pool_stop_all();
far_ptr snd_node_new(far_ptr image);
void snd_node_stop_far(far_ptr node);
void stop_music_node(far_ptr rec);
far_ptr snd_rec_node(far_ptr rec);
far_ptr snd_id_node(int16_t id);
far_ptr node_nth(far_ptr node, int16_t n);
void node_stop_nth(far_ptr node, int16_t n);
void node_play_nth(far_ptr node, int16_t n, uint8_t volume);
